// Scans' results computed natively and copied into the Java arrays of a ScanRows.Buffers
// (Set…ArrayRegion: nothing held critical, nothing called back), shared by the natives of
// ScanRows (the row pipeline's batches) and ScanFile (the one scan of a text scan file).
#pragma once

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>

#include "batch_work.hpp"

namespace scanbatch {

// The values of ScanChunks.Task's kinds.
enum class Kind : jint { samples = 0, analyse = 1, adviseF = 2, adviseT = 3 };

struct Task {
    Kind kind;
    jint gain;
    jint threshold;
    jint target;
};

// The task of ScanChunks.Task's fields; IllegalArgumentException unless the kind is 0..3.
Task taskOf(JNIEnv* env, jint kind, jint gain, jint threshold, jint target);

// The results of some scans, made on the thread that computes them; reused from call to call.
struct ScanResults {
    // The task's results of `count` scans (1200 samples each); nothing for Kind::samples.
    void compute(const Task& task, const float* scans, std::size_t count);
    void reserve(std::size_t scans);

    std::vector<float> display;
    std::unique_ptr<bool[]> found;
    std::vector<std::int32_t> peakPos, peakStartPos, peakEndPos;
    std::vector<float> area;
    std::vector<std::int32_t> code, suggestScanGain;
    std::unique_ptr<bool[]> scanAgain;
    std::vector<std::int32_t> gains, thresholds, targets;
    std::size_t capacity = 0;
    scanalgo::ScanBlockAnalyser analyser;
};

// A Buffers' arrays; those the task does not fill are null.
struct ResultArrays {
    jlongArray lines;
    jfloatArray samples;
    AnalysisArrays analyses;
    jintArray code;
    jbooleanArray scanAgain;
    jintArray suggestScanGain;
    jlongArray failureLines;
    jbyteArray failureText;
};

// Throws NullPointerException unless the arrays every task needs are there, and
// IllegalArgumentException unless those of the task hold at least `scans` scans' values.
void requireRoomFor(JNIEnv* env, const Task& task, const ResultArrays& out, std::size_t scans);

// lines.size() scans into the arrays: their lines, and the samples (from `samples`, the first of
// them) or the results (scans first … of `results`) the task keeps.
void copyScans(JNIEnv* env, const Task& task, const ResultArrays& out, const float* samples,
               const ScanResults* results, std::size_t first, const std::vector<jlong>& lines);

// As much of `text` as the array holds; the bytes copied.
jint copyText(JNIEnv* env, jbyteArray out, const std::string& text);

}  // namespace scanbatch
