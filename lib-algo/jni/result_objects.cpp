/*
 * Copies finished native results into new Java objects. A builder finds its class, makes an object
 * with the constructor without arguments and sets the fields by name; a failed lookup or
 * allocation throws JavaExceptionPending, so the caller gets no half-filled object.
 * createAlgoProcessResult also makes two float arrays and calls createPeakInfo for each of its
 * five windows. The class, field and signature strings must match the Java side, since a mismatch
 * shows up at run time and not when this is compiled.
 */
#include "result_objects.hpp"

#include "java_bridge.hpp"

namespace scanjni {
namespace {

constexpr const char* kPreProcessResultClass = "com/velmora/olvo/utils/ScanResultAnalysisAlgo$OptAlgoPreProcessResult";
constexpr const char* kAlgoProcessResultClass = "com/velmora/olvo/utils/ScanResultAnalysisAlgo$AlgoProcessResult";
constexpr const char* kPeakInfoClass = "com/velmora/olvo/utils/ScanResultAnalysisAlgo$AlgoProcessResult$PeakInfo";
// The same class as kPeakInfoClass, written as a field signature with L in front and a semicolon
// behind. The two must change together, or the pin fields are not found.
constexpr const char* kPeakInfoSignature = "Lcom/velmora/olvo/utils/ScanResultAnalysisAlgo$AlgoProcessResult$PeakInfo;";

jfloatArray newFloatArray(JNIEnv* env, const scanalgo::SampleVector& values) {
    // The scanjni:: is needed: inside this namespace the bare name finds this two-argument
    // overload, which hides the three-argument one.
    return scanjni::newFloatArray(env, values.data(), static_cast<jsize>(values.size()));
}

}  // namespace

jobject createOptAlgoPreProcessResult(JNIEnv* env, jint code, const scanalgo::PreProcessResult& advice) {
    jclass type = findClass(env, kPreProcessResultClass);
    jobject object = newObject(env, type);
    setIntField(env, type, object, "code", code);
    setBooleanField(env, type, object, "scanAgain", advice.scanAgain);
    setIntField(env, type, object, "suggestScanGain", advice.suggestScanGain);
    return object;
}

jobject createPeakInfo(JNIEnv* env, scanalgo::PeakResult peak) {
    jclass type = findClass(env, kPeakInfoClass);
    jobject object = newObject(env, type);
    setBooleanField(env, type, object, "findPeak", peak.findPeak);
    setFloatField(env, type, object, "area", peak.area);
    setIntField(env, type, object, "peakPos", peak.peakPos);
    setIntField(env, type, object, "peakStartPos", peak.peakStartPos);
    setIntField(env, type, object, "peakEndPos", peak.peakEndPos);
    return object;
}

jobject createAlgoProcessResult(JNIEnv* env, const scanalgo::AlgoResult& analysis) {
    jclass type = findClass(env, kAlgoProcessResultClass);
    jobject object = newObject(env, type);
    // The local references made from here on are not deleted one by one. The class, the object,
    // two arrays and two references for each of five windows make 4 + 10 = 14, and they last until
    // the native method returns or its local frame is popped.
    setObjectField(env, type, object, "displayData", "[F", newFloatArray(env, analysis.displayData));
    setObjectField(env, type, object, "input", "[F", newFloatArray(env, analysis.input));
    // Pairs the Java field names with the peaks by reference, so a new window needs one more row
    // here and a Java field of that name.
    const struct {
        const char* field;
        const scanalgo::PeakResult& peak;
    } windows[] = {{"pin040", analysis.pin040},
                   {"pin080", analysis.pin080},
                   {"pin120", analysis.pin120},
                   {"pin160", analysis.pin160},
                   {"pin200", analysis.pin200}};
    for (const auto& window : windows) {
        // With the field resolved first, a missing one throws before its peak object is built.
        const jfieldID field = fieldId(env, type, window.field, kPeakInfoSignature);
        jobject peakInfo = createPeakInfo(env, window.peak);
        env->SetObjectField(object, field, peakInfo);
    }
    return object;
}

}  // namespace scanjni
