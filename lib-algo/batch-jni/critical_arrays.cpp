#include "critical_arrays.hpp"

#include <string>

#include "java_bridge.hpp"

namespace scanbatch {

CriticalArrays::CriticalArrays(JNIEnv* env, std::initializer_list<HeldArray> arrays) : env_(env) {
    if (arrays.size() > kMostArrays) {
        scanjni::throwIllegalArgumentException(env, "CriticalArrays: too many arrays");
        throw scanjni::JavaExceptionPending{};
    }
    for (const HeldArray& held : arrays) {
        void* elements = nullptr;
        if (held.array != nullptr) {
            elements = env->GetPrimitiveArrayCritical(held.array, nullptr);
            if (elements == nullptr) {
                // No JNI call but releases while any array is held: check the failure after.
                releaseAll();
                scanjni::checkJniCall(env, false, "GetPrimitiveArrayCritical");
            }
        }
        arrays_[count_] = held;
        elements_[count_] = elements;
        ++count_;
    }
}

CriticalArrays::~CriticalArrays() { releaseAll(); }

void CriticalArrays::releaseAll() noexcept {
    while (count_ > 0) {
        --count_;
        if (arrays_[count_].array != nullptr) {
            env_->ReleasePrimitiveArrayCritical(arrays_[count_].array, elements_[count_],
                                                arrays_[count_].written ? 0 : JNI_ABORT);
        }
    }
}

namespace {

// `array` (not null) with exactly, or at least, `length` elements.
void checkLength(JNIEnv* env, jarray array, std::size_t length, const char* name, bool exactly) {
    if (array == nullptr) {
        scanjni::throwNullPointerException(env, (std::string(name) + " is null").c_str());
        throw scanjni::JavaExceptionPending{};
    }
    const jsize actual = env->GetArrayLength(array);
    scanjni::checkJniCall(env, actual >= 0, "GetArrayLength");
    const auto held = static_cast<std::size_t>(actual);
    if (exactly ? held != length : held < length) {
        scanjni::throwIllegalArgumentException(env, std::string(name) + " must hold " + (exactly ? "" : "at least ") +
                                                        std::to_string(length) + " values, got " + std::to_string(actual));
        throw scanjni::JavaExceptionPending{};
    }
}

}  // namespace

void requireLength(JNIEnv* env, jarray array, std::size_t length, const char* name) {
    checkLength(env, array, length, name, true);
}

void requireRoom(JNIEnv* env, jarray array, std::size_t length, const char* name) {
    checkLength(env, array, length, name, false);
}

}  // namespace scanbatch
