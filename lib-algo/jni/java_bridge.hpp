// The boundary helpers: Java exceptions, checked JNI calls, sample conversion,
// and the guard that keeps every C++ exception on the native side.
#pragma once

#include <jni.h>

#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include <scanalgo/scan_analysis.hpp>

namespace scanjni {

// Thrown once a Java exception is pending; the entry point then returns at once.
struct JavaExceptionPending {};

// Each throws the Java exception, leaves it pending, and returns normally.
void throwNullPointerException(JNIEnv* env, const char* message);
void throwIllegalArgumentException(JNIEnv* env, const std::string& message);
void throwRuntimeException(JNIEnv* env, const char* message);
void throwOutOfMemoryError(JNIEnv* env, const char* message);

// Throws JavaExceptionPending when the last JNI call raised an exception or
// reported failure (`succeeded` false); a silent failure becomes a RuntimeException.
void checkJniCall(JNIEnv* env, bool succeeded, const char* call);

// The length of a Java float[]. A null array throws NullPointerException.
jsize sampleCount(JNIEnv* env, jfloatArray samples);
// Replaces `into` with the `count` samples of a Java float[] of that length, in order, keeping its storage.
void copySamples(JNIEnv* env, jfloatArray samples, jsize count, scanalgo::SampleVector& into);
// The samples of a Java float[], in order, in a new vector. A null array throws NullPointerException.
scanalgo::SampleVector toSampleVector(JNIEnv* env, jfloatArray samples);

jclass findClass(JNIEnv* env, const char* classPath);
// A new object made by the class's constructor without arguments.
jobject newObject(JNIEnv* env, jclass type);
jfloatArray newFloatArray(JNIEnv* env, const float* values, jsize count);

jfieldID fieldId(JNIEnv* env, jclass type, const char* name, const char* signature);

// Each looks the field up just before it sets it.
void setIntField(JNIEnv* env, jclass type, jobject object, const char* name, jint value);
void setBooleanField(JNIEnv* env, jclass type, jobject object, const char* name, bool value);
void setFloatField(JNIEnv* env, jclass type, jobject object, const char* name, jfloat value);
void setObjectField(JNIEnv* env, jclass type, jobject object, const char* name, const char* signature,
                    jobject value);

// Runs an entry point's body; any failure leaves a Java exception pending and
// gives nullptr (nothing for a body without a result), so no C++ exception
// ever reaches the JVM.
template <typename Body>
auto guardEntryPoint(JNIEnv* env, Body body) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (const JavaExceptionPending&) {
    } catch (const std::bad_alloc&) {
        throwOutOfMemoryError(env, "native scan analysis ran out of memory");
    } catch (const std::exception& error) {
        throwRuntimeException(env, error.what());
    } catch (...) {
        throwRuntimeException(env, "unknown native error in scan analysis");
    }
    if constexpr (!std::is_void_v<decltype(body())>) return nullptr;
}

}  // namespace scanjni
