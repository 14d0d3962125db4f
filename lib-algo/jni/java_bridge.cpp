/*
 * Turns JNI calls into steps that either succeed or throw, so native code can be written without
 * testing for a Java exception after each call. A helper makes its call and hands the outcome to
 * checkJniCall, which throws JavaExceptionPending once a Java exception is waiting;
 * guardEntryPoint catches that and gives null back to the JVM. Samples come in through a scoped
 * holder used by copySamples, and go out through newFloatArray. The field setters resolve their
 * field with fieldId first, so a wrong name or signature stops them before the write.
 */
#include "java_bridge.hpp"

namespace scanjni {
namespace {

void throwJava(JNIEnv* env, const char* className, const char* message) {
    jclass type = env->FindClass(className);
    if (type != nullptr) env->ThrowNew(type, message);  // else NoClassDefFoundError is pending
}

// Releases a Java array's elements without writing them back, on every path.
class FloatArrayElements {
public:
    FloatArrayElements(JNIEnv* env, jfloatArray array)
        : env_(env), array_(array), elements_(env->GetFloatArrayElements(array, nullptr)) {
        // If this throws, the constructor has not finished, so the destructor does not run and a
        // null pointer is not released.
        checkJniCall(env, elements_ != nullptr, "GetFloatArrayElements");
    }
    // JNI allows this release while a Java exception is pending, so it may run during unwinding.
    ~FloatArrayElements() { env_->ReleaseFloatArrayElements(array_, elements_, JNI_ABORT); }
    // A copy would release the same elements a second time.
    FloatArrayElements(const FloatArrayElements&) = delete;
    FloatArrayElements& operator=(const FloatArrayElements&) = delete;

    const float* data() const { return elements_; }

private:
    JNIEnv* env_;
    jfloatArray array_;
    jfloat* elements_;
};

}  // namespace

jfieldID fieldId(JNIEnv* env, jclass type, const char* name, const char* signature) {
    jfieldID field = env->GetFieldID(type, name, signature);
    checkJniCall(env, field != nullptr, "GetFieldID");
    return field;
}

void throwNullPointerException(JNIEnv* env, const char* message) {
    throwJava(env, "java/lang/NullPointerException", message);
}

void throwIllegalArgumentException(JNIEnv* env, const std::string& message) {
    throwJava(env, "java/lang/IllegalArgumentException", message.c_str());
}

void throwRuntimeException(JNIEnv* env, const char* message) {
    throwJava(env, "java/lang/RuntimeException", message);
}

void throwOutOfMemoryError(JNIEnv* env, const char* message) {
    throwJava(env, "java/lang/OutOfMemoryError", message);
}

void checkJniCall(JNIEnv* env, bool succeeded, const char* call) {
    // This test comes first because throwRuntimeException calls FindClass, which must not run with
    // an exception pending. A null from GetFieldID with NoSuchFieldError pending keeps that error;
    // a null with nothing pending becomes "GetFieldID failed without an exception".
    if (env->ExceptionCheck()) throw JavaExceptionPending{};
    if (!succeeded) {
        throwRuntimeException(env, (std::string(call) + " failed without an exception").c_str());
        // The Java exception alone does not stop native code, so the C++ throw ends the caller's
        // work too.
        throw JavaExceptionPending{};
    }
}

jsize sampleCount(JNIEnv* env, jfloatArray samples) {
    // GetArrayLength must not be given null, so the array is tested before the call.
    if (samples == nullptr) {
        throwNullPointerException(env, "samples is null");
        throw JavaExceptionPending{};
    }
    const jsize count = env->GetArrayLength(samples);
    checkJniCall(env, count >= 0, "GetArrayLength");
    return count;
}

void copySamples(JNIEnv* env, jfloatArray samples, jsize count, scanalgo::SampleVector& into) {
    const FloatArrayElements elements(env, samples);
    // The count is not checked here and must not exceed the array's length. If the vector has to
    // grow and that fails, unwinding still releases the elements.
    into.assign(elements.data(), elements.data() + count);
}

scanalgo::SampleVector toSampleVector(JNIEnv* env, jfloatArray samples) {
    scanalgo::SampleVector originVal;
    // sampleCount runs as an argument, so a null array is refused before copySamples asks for its
    // elements.
    copySamples(env, samples, sampleCount(env, samples), originVal);
    return originVal;
}

jclass findClass(JNIEnv* env, const char* classPath) {
    jclass type = env->FindClass(classPath);
    checkJniCall(env, type != nullptr, "FindClass");
    return type;
}

jobject newObject(JNIEnv* env, jclass type) {
    // A non-static inner class has no such constructor, because its constructors take the outer
    // object; the lookup then fails and checkJniCall throws.
    jmethodID constructor = env->GetMethodID(type, "<init>", "()V");
    checkJniCall(env, constructor != nullptr, "GetMethodID");
    jobject object = env->NewObject(type, constructor);
    checkJniCall(env, object != nullptr, "NewObject");
    return object;
}

jfloatArray newFloatArray(JNIEnv* env, const float* values, jsize count) {
    jfloatArray array = env->NewFloatArray(count);
    checkJniCall(env, array != nullptr, "NewFloatArray");
    env->SetFloatArrayRegion(array, 0, count, values);
    // SetFloatArrayRegion returns nothing, so true is passed and a pending exception is the one
    // thing that can make this throw.
    checkJniCall(env, true, "SetFloatArrayRegion");
    return array;
}

void setIntField(JNIEnv* env, jclass type, jobject object, const char* name, jint value) {
    env->SetIntField(object, fieldId(env, type, name, "I"), value);
}

void setBooleanField(JNIEnv* env, jclass type, jobject object, const char* name, bool value) {
    env->SetBooleanField(object, fieldId(env, type, name, "Z"), value ? JNI_TRUE : JNI_FALSE);
}

void setFloatField(JNIEnv* env, jclass type, jobject object, const char* name, jfloat value) {
    env->SetFloatField(object, fieldId(env, type, name, "F"), value);
}

void setObjectField(JNIEnv* env, jclass type, jobject object, const char* name, const char* signature,
                    jobject value) {
    env->SetObjectField(object, fieldId(env, type, name, signature), value);
}

}  // namespace scanjni
