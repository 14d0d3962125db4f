#include "result_arrays.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <scanalgo/scan_analysis.hpp>
#include <scanalgo/scan_geometry.hpp>

#include "critical_arrays.hpp"  // requireRoom
#include "java_bridge.hpp"

namespace scanbatch {

namespace {

constexpr std::size_t kSamples = scanalgo::kScanSamples;
constexpr std::size_t kDisplayPoints = scanalgo::kDisplayPoints;
constexpr std::size_t kWindows = scanalgo::kPeakWindowCount;

template <typename Array>
void requireArray(JNIEnv* env, Array array, const char* message) {
    if (array != nullptr) return;
    scanjni::throwNullPointerException(env, message);
    throw scanjni::JavaExceptionPending{};
}

jsize lengthOf(std::size_t values) { return static_cast<jsize>(values); }

}  // namespace

Task taskOf(JNIEnv* env, jint kind, jint gain, jint threshold, jint target) {
    if (kind < static_cast<jint>(Kind::samples) || kind > static_cast<jint>(Kind::adviseT)) {
        scanjni::throwIllegalArgumentException(env, "task kind must be 0..3, got " + std::to_string(kind));
        throw scanjni::JavaExceptionPending{};
    }
    return {static_cast<Kind>(kind), gain, threshold, target};
}

void ScanResults::reserve(std::size_t scans) {
    if (scans <= capacity) return;
    display.resize(scans * kDisplayPoints);
    found.reset(new bool[scans * kWindows]);
    for (auto* cells : {&peakPos, &peakStartPos, &peakEndPos}) cells->resize(scans * kWindows);
    area.resize(scans * kWindows);
    code.resize(scans);
    suggestScanGain.resize(scans);
    scanAgain.reset(new bool[scans]);
    capacity = scans;
}

void ScanResults::compute(const Task& task, const float* scans, std::size_t count) {
    if (task.kind == Kind::samples || count == 0) return;
    reserve(count);
    if (task.kind == Kind::analyse) {
        const scanalgo::ScanAnalyses rows{display.data(),      found.get(),        peakPos.data(),
                                          peakStartPos.data(), peakEndPos.data(), area.data()};
        analyser.analyse(scans, count, rows);
        return;
    }
    for (auto [values, value] : {std::pair{&gains, task.gain}, std::pair{&thresholds, task.threshold},
                                 std::pair{&targets, task.target}}) {
        values->assign(count, value);
    }
    const auto variant = task.kind == Kind::adviseT ? scanalgo::GainVariant::T : scanalgo::GainVariant::F;
    scanalgo::adviseScans(variant, scans, count, gains.data(), thresholds.data(), targets.data(),
                          {code.data(), scanAgain.get(), suggestScanGain.data()});
}

void requireRoomFor(JNIEnv* env, const Task& task, const ResultArrays& out, std::size_t scans) {
    requireArray(env, out.lines, "lines is null");
    requireArray(env, out.failureLines, "failureLines is null");
    requireArray(env, out.failureText, "failureText is null");
    if (task.kind == Kind::samples) {
        requireRoom(env, out.samples, scans * kSamples, "samples");
    } else if (task.kind == Kind::analyse) {
        const AnalysisArrays& a = out.analyses;
        requireRoom(env, a.display, scans * kDisplayPoints, "display");
        for (jarray cells : {static_cast<jarray>(a.found), static_cast<jarray>(a.peakPos),
                             static_cast<jarray>(a.peakStartPos), static_cast<jarray>(a.peakEndPos),
                             static_cast<jarray>(a.area)}) {
            requireRoom(env, cells, scans * kWindows, "analyses");
        }
    } else {
        for (jarray values : {static_cast<jarray>(out.code), static_cast<jarray>(out.scanAgain),
                              static_cast<jarray>(out.suggestScanGain)}) {
            requireRoom(env, values, scans, "advices");
        }
    }
}

void copyScans(JNIEnv* env, const Task& task, const ResultArrays& out, const float* samples,
               const ScanResults* results, std::size_t first, const std::vector<jlong>& lines) {
    const std::size_t n = lines.size();
    env->SetLongArrayRegion(out.lines, 0, lengthOf(n), lines.data());
    if (n == 0) return;
    if (task.kind == Kind::samples) {
        env->SetFloatArrayRegion(out.samples, 0, lengthOf(n * kSamples), samples);
    } else if (task.kind == Kind::analyse) {
        const AnalysisArrays& a = out.analyses;
        const ScanResults& r = *results;
        const std::size_t cell = first * kWindows;
        const jsize cells = lengthOf(n * kWindows);
        env->SetFloatArrayRegion(a.display, 0, lengthOf(n * kDisplayPoints), r.display.data() + first * kDisplayPoints);
        env->SetBooleanArrayRegion(a.found, 0, cells, reinterpret_cast<const jboolean*>(r.found.get()) + cell);
        env->SetIntArrayRegion(a.peakPos, 0, cells, asJint(r.peakPos.data()) + cell);
        env->SetIntArrayRegion(a.peakStartPos, 0, cells, asJint(r.peakStartPos.data()) + cell);
        env->SetIntArrayRegion(a.peakEndPos, 0, cells, asJint(r.peakEndPos.data()) + cell);
        env->SetFloatArrayRegion(a.area, 0, cells, r.area.data() + cell);
    } else {
        const ScanResults& r = *results;
        env->SetIntArrayRegion(out.code, 0, lengthOf(n), asJint(r.code.data()) + first);
        env->SetBooleanArrayRegion(out.scanAgain, 0, lengthOf(n), reinterpret_cast<const jboolean*>(r.scanAgain.get()) + first);
        env->SetIntArrayRegion(out.suggestScanGain, 0, lengthOf(n), asJint(r.suggestScanGain.data()) + first);
    }
    scanjni::checkJniCall(env, true, "Set…ArrayRegion");
}

jint copyText(JNIEnv* env, jbyteArray out, const std::string& text) {
    const std::size_t room = static_cast<std::size_t>(env->GetArrayLength(out));
    const jsize length = lengthOf(std::min(room, text.size()));
    env->SetByteArrayRegion(out, 0, length, reinterpret_cast<const jbyte*>(text.data()));
    scanjni::checkJniCall(env, true, "SetByteArrayRegion");
    return length;
}

}  // namespace scanbatch
