/* The JNI types and linkage of 64-bit Windows, for cross builds on a machine whose JDK
   carries only its own platform's jni_md.h. A JDK for Windows defines the same. */
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT __declspec(dllexport)
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint; /* 32 bits on Windows */
typedef long long jlong;
typedef signed char jbyte;

#endif
