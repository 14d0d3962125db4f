// The natives of com.velmora.olvo.batch.ScanChunks: a chunk of a stored-scan file in, parsed by
// scan-files and analysed (or advised) by the core, scans' results and the lines refused out, in
// one call. ScanChunks checks the arguments and names them; the checks here only keep a call that
// bypasses it from reading or writing out of bounds.
//
// The chunk's bytes are copied into native memory and parsed there, and the results copied out
// (Get/Set…ArrayRegion: nothing is held critical), into arrays that ScanChunks.made allocates once
// the counts are known.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <scanalgo/bulk_analysis.hpp>
#include <scanfiles/npy_scans.hpp>
#include <scanfiles/scan_text.hpp>

#include "batch_work.hpp"
#include "com_velmora_olvo_batch_ScanChunks.h"
#include "critical_arrays.hpp"  // requireLength
#include "java_bridge.hpp"

namespace {

using scanalgo::kScanSamples;
// The shortest line of 1200 numbers: one digit each and a separator between them.
constexpr std::size_t kShortestRowBytes = 2 * kScanSamples - 1;

// What the call does with the scans it parses; the values of ScanChunks.Task's kinds.
enum class Kind : jint { samples = 0, analyse = 1, adviseF = 2, adviseT = 3 };

struct Task {
    Kind kind;
    jint gain;
    jint threshold;
    jint target;
};

Task taskOf(JNIEnv* env, jint kind, jint gain, jint threshold, jint target) {
    if (kind < static_cast<jint>(Kind::samples) || kind > static_cast<jint>(Kind::adviseT)) {
        scanjni::throwIllegalArgumentException(env, "task kind must be 0..3, got " + std::to_string(kind));
        throw scanjni::JavaExceptionPending{};
    }
    return {static_cast<Kind>(kind), gain, threshold, target};
}

// What a chunk gave, in native memory until it goes to Java.
struct Parsed {
    std::vector<float> samples;       // the scans, 1200 samples each
    std::vector<jlong> lines;         // each scan's line or row (0: the one scan of a file)
    std::vector<jlong> failureLines;  // each refused line (0: the input as a whole)
    std::string failureText;          // their messages, each ended by '\n' (no message holds one)
    std::uint64_t nextLine = 0;       // text: the number of the line after the chunk's last

    void fail(std::uint64_t line, const std::string& message) {
        failureLines.push_back(static_cast<jlong>(line));
        failureText += message;
        failureText += '\n';
    }
};

// A copy of the bytes [0, length) of a Java byte[].
class CopiedBytes {
public:
    CopiedBytes(JNIEnv* env, jbyteArray bytes, jint length) : bytes_(static_cast<std::size_t>(length), '\0') {
        env->GetByteArrayRegion(checked(env, bytes, length), 0, length, reinterpret_cast<jbyte*>(bytes_.data()));
        scanjni::checkJniCall(env, true, "GetByteArrayRegion");
    }

    std::string_view text() const { return bytes_; }
    const unsigned char* raw() const { return reinterpret_cast<const unsigned char*>(bytes_.data()); }

private:
    static jbyteArray checked(JNIEnv* env, jbyteArray bytes, jint length) {
        if (bytes == nullptr) {
            scanjni::throwNullPointerException(env, "bytes is null");
            throw scanjni::JavaExceptionPending{};
        }
        if (length < 0 || length > env->GetArrayLength(bytes)) {
            scanjni::throwIllegalArgumentException(env, "length " + std::to_string(length) + " is outside the " +
                                                            std::to_string(env->GetArrayLength(bytes)) + " bytes");
            throw scanjni::JavaExceptionPending{};
        }
        return bytes;
    }

    std::string bytes_;
};

void parseRowLines(std::string_view text, std::uint64_t line, Parsed& out) {
    out.samples.reserve((text.size() / kShortestRowBytes + 1) * kScanSamples);
    std::vector<scanfiles::LineFailure> failures;
    while (!text.empty()) {
        const std::size_t at = out.samples.size();
        out.samples.resize(at + kScanSamples);
        // One row at a time, so that each scan's line is known.
        const scanfiles::RowsParsed parsed = scanfiles::parseRows(text, line, out.samples.data() + at, 1, failures);
        text.remove_prefix(parsed.consumed);
        line = parsed.nextLine;
        if (parsed.rows == 1 && failures.empty()) {
            out.lines.push_back(static_cast<jlong>(parsed.nextLine - 1));
            continue;
        }
        out.samples.resize(at);
        for (const scanfiles::LineFailure& failure : failures) out.fail(failure.line, failure.message);
        failures.clear();
    }
    out.nextLine = line;
}

jbyteArray newBytes(JNIEnv* env, const std::string& text) {
    const jsize length = static_cast<jsize>(text.size());
    jbyteArray bytes = env->NewByteArray(length);
    scanjni::checkJniCall(env, bytes != nullptr, "NewByteArray");
    env->SetByteArrayRegion(bytes, 0, length, reinterpret_cast<const jbyte*>(text.data()));
    scanjni::checkJniCall(env, true, "SetByteArrayRegion");
    return bytes;
}

jlongArray newLongs(JNIEnv* env, const std::vector<jlong>& values) {
    const jsize length = static_cast<jsize>(values.size());
    jlongArray longs = env->NewLongArray(length);
    scanjni::checkJniCall(env, longs != nullptr, "NewLongArray");
    env->SetLongArrayRegion(longs, 0, length, values.data());
    scanjni::checkJniCall(env, true, "SetLongArrayRegion");
    return longs;
}

template <typename Array>
Array arrayField(JNIEnv* env, jobject object, const char* name, const char* signature) {
    jclass type = env->GetObjectClass(object);
    scanjni::checkJniCall(env, type != nullptr, "GetObjectClass");
    jobject array = env->GetObjectField(object, scanjni::fieldId(env, type, name, signature));
    scanjni::checkJniCall(env, array != nullptr, name);
    return static_cast<Array>(array);
}

void advise(JNIEnv* env, const Task& task, const Parsed& parsed, jobject advices) {
    const std::size_t count = parsed.lines.size();
    const jintArray code = arrayField<jintArray>(env, advices, "code", "[I");
    const jbooleanArray scanAgain = arrayField<jbooleanArray>(env, advices, "scanAgain", "[Z");
    const jintArray suggestScanGain = arrayField<jintArray>(env, advices, "suggestScanGain", "[I");
    scanbatch::requireLength(env, code, count, "code");
    scanbatch::requireLength(env, scanAgain, count, "scanAgain");
    scanbatch::requireLength(env, suggestScanGain, count, "suggestScanGain");
    const std::vector<std::int32_t> gains(count, task.gain);
    const std::vector<std::int32_t> thresholds(count, task.threshold);
    const std::vector<std::int32_t> targets(count, task.target);
    std::vector<std::int32_t> codes(count);
    std::vector<std::int32_t> suggested(count);
    const std::unique_ptr<bool[]> again(new bool[count]);
    const auto variant = task.kind == Kind::adviseT ? scanalgo::GainVariant::T : scanalgo::GainVariant::F;
    scanalgo::adviseScans(variant, parsed.samples.data(), count, gains.data(), thresholds.data(), targets.data(),
                          {codes.data(), again.get(), suggested.data()});
    const auto n = static_cast<jsize>(count);
    env->SetIntArrayRegion(code, 0, n, scanbatch::asJint(codes.data()));
    env->SetBooleanArrayRegion(scanAgain, 0, n, reinterpret_cast<const jboolean*>(again.get()));
    env->SetIntArrayRegion(suggestScanGain, 0, n, scanbatch::asJint(suggested.data()));
    scanjni::checkJniCall(env, true, "Set…ArrayRegion");
}

// The ScanChunks.Chunk of what was parsed: its arrays made in Java, then filled with the task's results.
jobject chunkOf(JNIEnv* env, jclass chunks, const Task& task, const Parsed& parsed) {
    const jlongArray lines = newLongs(env, parsed.lines);
    const jlongArray failureLines = newLongs(env, parsed.failureLines);
    const jbyteArray failureText = newBytes(env, parsed.failureText);
    const jmethodID made =
        env->GetStaticMethodID(chunks, "made", "(I[J[J[BJ)Lcom/velmora/olvo/batch/ScanChunks$Chunk;");
    scanjni::checkJniCall(env, made != nullptr, "GetStaticMethodID");
    const jobject chunk = env->CallStaticObjectMethod(chunks, made, static_cast<jint>(task.kind), lines, failureLines,
                                                      failureText, static_cast<jlong>(parsed.nextLine));
    scanjni::checkJniCall(env, chunk != nullptr, "ScanChunks.made");
    const std::size_t count = parsed.lines.size();
    if (count == 0) return chunk;
    switch (task.kind) {
        case Kind::samples: {
            const jfloatArray samples = arrayField<jfloatArray>(env, chunk, "samples", "[F");
            scanbatch::requireLength(env, samples, count * kScanSamples, "samples");
            env->SetFloatArrayRegion(samples, 0, static_cast<jsize>(count * kScanSamples), parsed.samples.data());
            scanjni::checkJniCall(env, true, "SetFloatArrayRegion");
            break;
        }
        case Kind::analyse: {
            const jobject analyses = arrayField<jobject>(env, chunk, "analyses", "Lcom/velmora/olvo/batch/ScanBatch$Analyses;");
            const scanbatch::AnalysisArrays out{arrayField<jfloatArray>(env, analyses, "display", "[F"),
                                                arrayField<jbooleanArray>(env, analyses, "found", "[Z"),
                                                arrayField<jintArray>(env, analyses, "peakPos", "[I"),
                                                arrayField<jintArray>(env, analyses, "peakStartPos", "[I"),
                                                arrayField<jintArray>(env, analyses, "peakEndPos", "[I"),
                                                arrayField<jfloatArray>(env, analyses, "area", "[F")};
            scanbatch::requireLength(env, out.display, count * static_cast<std::size_t>(scanalgo::kDisplayPointCount), "display");
            for (jarray peaks : {static_cast<jarray>(out.found), static_cast<jarray>(out.peakPos),
                                 static_cast<jarray>(out.peakStartPos), static_cast<jarray>(out.peakEndPos),
                                 static_cast<jarray>(out.area)}) {
                scanbatch::requireLength(env, peaks, count * scanalgo::kPeakWindowCount, "peaks");
            }
            // The tool runs chunks on threads of its own: each is analysed on the calling thread.
            scanbatch::analyseIntoArrays(env, nullptr, parsed.samples.data(), count, 1, out);
            break;
        }
        case Kind::adviseF:
        case Kind::adviseT:
            advise(env, task, parsed, arrayField<jobject>(env, chunk, "advices", "Lcom/velmora/olvo/batch/ScanBatch$Advices;"));
            break;
    }
    return chunk;
}

}  // namespace

extern "C" {

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_batch_ScanChunks_rows(JNIEnv* env, jclass chunks, jbyteArray text,
                                                                      jint length, jlong firstLine, jboolean overlong,
                                                                      jint kind, jint gain, jint threshold, jint target) {
    return scanjni::guardEntryPoint(env, [&]() -> jobject {
        const Task task = taskOf(env, kind, gain, threshold, target);
        Parsed parsed;
        if (overlong) {
            parsed.fail(static_cast<std::uint64_t>(firstLine), scanfiles::overlongLineMessage());
            parsed.nextLine = static_cast<std::uint64_t>(firstLine) + 1;
        } else {
            const CopiedBytes bytes(env, text, length);
            parseRowLines(bytes.text(), static_cast<std::uint64_t>(firstLine), parsed);
        }
        return chunkOf(env, chunks, task, parsed);
    });
}

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_batch_ScanChunks_wholeText(
    JNIEnv* env, jclass chunks, jbyteArray text, jint length, jlong firstLine, jboolean overlong, jfloatArray samples,
    jlongArray state, jboolean last, jint kind, jint gain, jint threshold, jint target) {
    return scanjni::guardEntryPoint(env, [&]() -> jobject {
        const Task task = taskOf(env, kind, gain, threshold, target);
        scanbatch::requireLength(env, samples, kScanSamples, "samples");
        scanbatch::requireLength(env, state, 2, "state");
        Parsed parsed;
        parsed.samples.resize(kScanSamples);
        jlong counts[2];
        env->GetLongArrayRegion(state, 0, 2, counts);
        env->GetFloatArrayRegion(samples, 0, static_cast<jsize>(kScanSamples), parsed.samples.data());
        scanjni::checkJniCall(env, true, "GetFloatArrayRegion");
        if (counts[0] < 0 || counts[0] > static_cast<jlong>(kScanSamples) || counts[1] < 0) {
            scanjni::throwIllegalArgumentException(env, "state is not that of a scan file");
            throw scanjni::JavaExceptionPending{};
        }
        scanfiles::ScanText scan{static_cast<std::size_t>(counts[0]), static_cast<std::uint64_t>(counts[1])};
        scanfiles::LineFailure failure;
        bool ok = true;
        if (overlong) {
            failure = {0, static_cast<std::uint64_t>(firstLine), scanfiles::overlongLineMessage()};
            ok = false;
        } else {
            const CopiedBytes bytes(env, text, length);
            std::uint64_t line = static_cast<std::uint64_t>(firstLine);
            ok = scanfiles::addScanLines(scan, bytes.text(), line, parsed.samples.data(), failure);
        }
        if (ok && last) ok = scanfiles::finishScanText(scan, failure);
        if (ok && !last) {
            counts[0] = static_cast<jlong>(scan.count);
            counts[1] = static_cast<jlong>(scan.lastLineWithNumber);
            env->SetLongArrayRegion(state, 0, 2, counts);
            env->SetFloatArrayRegion(samples, 0, static_cast<jsize>(kScanSamples), parsed.samples.data());
            scanjni::checkJniCall(env, true, "SetFloatArrayRegion");
            return nullptr;
        }
        if (ok) {
            parsed.lines.push_back(0);
        } else {
            parsed.samples.clear();
            parsed.fail(failure.line, failure.message);
        }
        return chunkOf(env, chunks, task, parsed);
    });
}

JNIEXPORT jobject JNICALL Java_com_velmora_olvo_batch_ScanChunks_npyRows(JNIEnv* env, jclass chunks, jbyteArray raw,
                                                                         jint length, jboolean doubles, jlong firstRow,
                                                                         jint kind, jint gain, jint threshold,
                                                                         jint target) {
    return scanjni::guardEntryPoint(env, [&]() -> jobject {
        const Task task = taskOf(env, kind, gain, threshold, target);
        const std::size_t scanBytes = kScanSamples * (doubles ? 8 : 4);
        if (length < 0 || static_cast<std::size_t>(length) % scanBytes != 0 || firstRow < 0) {
            scanjni::throwIllegalArgumentException(env, "length must be whole scans of " + std::to_string(scanBytes) +
                                                            " bytes, and firstRow at least 0");
            throw scanjni::JavaExceptionPending{};
        }
        const std::size_t count = static_cast<std::size_t>(length) / scanBytes;
        Parsed parsed;
        parsed.samples.resize(count * kScanSamples);
        {
            const CopiedBytes bytes(env, raw, length);
            scanfiles::npyRowsToSamples(bytes.raw(), count, doubles, parsed.samples.data());
        }
        for (std::size_t i = 0; i < count; ++i) parsed.lines.push_back(firstRow == 0 ? 0 : firstRow + static_cast<jlong>(i));
        return chunkOf(env, chunks, task, parsed);
    });
}

JNIEXPORT jobjectArray JNICALL Java_com_velmora_olvo_batch_ScanChunks_npyHeader(JNIEnv* env, jclass,
                                                                                jbyteArray prefix, jint length,
                                                                                jlong fileBytes, jlongArray header) {
    return scanjni::guardEntryPoint(env, [&]() -> jobjectArray {
        scanbatch::requireLength(env, header, 3, "header");
        scanfiles::NpyHeaderRead read;
        {
            const CopiedBytes bytes(env, prefix, length);
            read = scanfiles::readNpyHeader(bytes.raw(), static_cast<std::size_t>(length));
        }
        std::string problem = read.message;
        std::string layout;
        if (read.ok) {
            layout = scanfiles::npyLayout(read.header);
            if (fileBytes >= 0) problem = scanfiles::npySizeProblem(read.header, static_cast<std::uint64_t>(fileBytes));
            const jlong values[3] = {read.header.doubles ? 1 : 0, read.header.rows,
                                     static_cast<jlong>(read.header.dataOffset)};
            env->SetLongArrayRegion(header, 0, 3, values);
            scanjni::checkJniCall(env, true, "SetLongArrayRegion");
        }
        jclass bytesClass = scanjni::findClass(env, "[B");
        jobjectArray texts = env->NewObjectArray(2, bytesClass, nullptr);
        scanjni::checkJniCall(env, texts != nullptr, "NewObjectArray");
        if (!problem.empty()) env->SetObjectArrayElement(texts, 0, newBytes(env, problem));
        if (read.ok) env->SetObjectArrayElement(texts, 1, newBytes(env, layout));
        scanjni::checkJniCall(env, true, "SetObjectArrayElement");
        return texts;
    });
}

}  // extern "C"
