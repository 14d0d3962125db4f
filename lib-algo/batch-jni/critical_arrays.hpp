// Java arrays held with GetPrimitiveArrayCritical for one stretch of native work,
// which reads and writes the JVM's own arrays, without copies.
//
// While a CriticalArrays lives, its thread makes no JNI call and does not wait
// for any Java thread; the JVM may hold off garbage collection meanwhile. The
// library's natives copy instead (batch_work.cpp says why); only the benchmark's
// natives hold arrays, to measure the old way beside the copies.
#pragma once

#include <jni.h>

#include <cstddef>
#include <initializer_list>

namespace scanbatch {

// One array to hold: `written` arrays are released with their changes kept,
// the others with JNI_ABORT. A null array is skipped (its elements are null).
struct HeldArray {
    jarray array;
    bool written;
};

class CriticalArrays {
public:
    static constexpr std::size_t kMostArrays = 8;

    // Holds every array, or none: when the JVM refuses one, those already held
    // are released and JavaExceptionPending is thrown (an OutOfMemoryError pending).
    CriticalArrays(JNIEnv* env, std::initializer_list<HeldArray> arrays);
    ~CriticalArrays();
    CriticalArrays(const CriticalArrays&) = delete;
    CriticalArrays& operator=(const CriticalArrays&) = delete;

    // The elements of the i-th array given, as T (the array's element type).
    template <typename T>
    T* elements(std::size_t i) const {
        return static_cast<T*>(elements_[i]);
    }

private:
    void releaseAll() noexcept;

    JNIEnv* env_;
    HeldArray arrays_[kMostArrays] = {};
    void* elements_[kMostArrays] = {};
    std::size_t count_ = 0;
};

// Throws IllegalArgumentException (or NullPointerException for null) unless
// `array` holds exactly `length` elements; `name` is the Java argument's name.
void requireLength(JNIEnv* env, jarray array, std::size_t length, const char* name);
// The same, for at least `length` elements.
void requireRoom(JNIEnv* env, jarray array, std::size_t length, const char* name);

}  // namespace scanbatch
