// The Java result objects, built field by field after the analysis has run.
#pragma once

#include <jni.h>

#include <scanalgo/scan_analysis.hpp>

namespace scanjni {

jobject createOptAlgoPreProcessResult(JNIEnv* env, jint code, const scanalgo::PreProcessResult& advice);
jobject createPeakInfo(JNIEnv* env, scanalgo::PeakResult peak);
jobject createAlgoProcessResult(JNIEnv* env, const scanalgo::AlgoResult& analysis);

}  // namespace scanjni
