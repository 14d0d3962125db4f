// The natives of com.velmora.olvo.batch.ScanFile: the one scan of a text scan file read by the
// core's reader (scan_file_reader.hpp), by name on the calling thread or fed block by block from
// Java, then analysed (or advised) on the calling thread into the arrays of a ScanRows.Buffers
// (result_arrays.hpp). No thread is started, so that many small files stay cheap.
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include <scanfiles/row_pipeline.hpp>
#include <scanfiles/scan_file_reader.hpp>

#include "com_velmora_olvo_batch_ScanFile.h"
#include "critical_arrays.hpp"  // requireLength, requireRoom
#include "java_bridge.hpp"
#include "named_file.hpp"
#include "result_arrays.hpp"

namespace {

using scanbatch::ResultArrays;
using scanbatch::Task;

// The finished reader's scan, with the task's results, or its failure, into the arrays; `counts`
// becomes {scans, failures, text bytes}.
void deliver(JNIEnv* env, const Task& task, const ResultArrays& out, jintArray counts,
             const scanfiles::ScanFileReader& reader, bool ok) {
    jint values[3] = {0, 0, 0};
    if (ok) {
        scanbatch::ScanResults results;
        results.compute(task, reader.samples(), 1);
        scanbatch::copyScans(env, task, out, reader.samples(), &results, 0, {0});
        values[0] = 1;
    } else {
        const jlong line = static_cast<jlong>(reader.failure().line);
        env->SetLongArrayRegion(out.failureLines, 0, 1, &line);
        scanjni::checkJniCall(env, true, "SetLongArrayRegion");
        values[1] = 1;
        values[2] = scanbatch::copyText(env, out.failureText, reader.failure().message + "\n");
    }
    env->SetIntArrayRegion(counts, 0, 3, values);
    scanjni::checkJniCall(env, true, "SetIntArrayRegion");
}

// The arrays hold one scan's results and one failure, and counts has its three.
void requireOne(JNIEnv* env, const Task& task, const ResultArrays& out, jintArray counts) {
    scanbatch::requireRoomFor(env, task, out, 1);
    scanbatch::requireRoom(env, out.failureLines, 1, "failureLines");
    scanbatch::requireLength(env, counts, 3, "counts");
}

scanfiles::ScanFileReader* readerOf(JNIEnv* env, jlong handle) {
    if (handle == 0) {
        scanjni::throwIllegalArgumentException(env, "the scan file is closed");
        throw scanjni::JavaExceptionPending{};
    }
    return reinterpret_cast<scanfiles::ScanFileReader*>(handle);
}

}  // namespace

extern "C" {

JNIEXPORT jboolean JNICALL Java_com_velmora_olvo_batch_ScanFile_read(
    JNIEnv* env, jclass, jbyteArray path, jint kind, jint gain, jint threshold, jint target, jlongArray lines,
    jfloatArray samples, jfloatArray display, jbooleanArray found, jintArray peakPos, jintArray peakStartPos,
    jintArray peakEndPos, jfloatArray area, jintArray code, jbooleanArray scanAgain, jintArray suggestScanGain,
    jlongArray failureLines, jbyteArray failureText, jintArray counts, jbyteArray failure) {
    jboolean read = JNI_FALSE;
    scanjni::guardEntryPoint(env, [&] {
        const Task task = scanbatch::taskOf(env, kind, gain, threshold, target);
        const ResultArrays out{lines,     samples,         {display, found, peakPos, peakStartPos, peakEndPos, area},
                               code,      scanAgain,       suggestScanGain,
                               failureLines, failureText};
        requireOne(env, task, out, counts);
        const int fd = scanbatch::openNamedFile(env, path, failure);
        if (fd < 0) return;
        scanfiles::ScanFileReader reader;
        bool ok = false;
        std::string readFailure;
        try {
            ok = scanfiles::readScanFile(scanfiles::descriptorBytes(fd), reader);
        } catch (const std::system_error& error) {
            readFailure = error.code().message();
        } catch (...) {
            scanbatch::closeFile(fd);
            throw;
        }
        scanbatch::closeFile(fd);
        if (!readFailure.empty()) {
            scanbatch::copyText(env, failure, readFailure);
            return;
        }
        deliver(env, task, out, counts, reader, ok);
        read = JNI_TRUE;
    });
    return read;
}

JNIEXPORT jlong JNICALL Java_com_velmora_olvo_batch_ScanFile_openReader(JNIEnv* env, jclass) {
    jlong handle = 0;
    scanjni::guardEntryPoint(env, [&] { handle = reinterpret_cast<jlong>(new scanfiles::ScanFileReader()); });
    return handle;
}

JNIEXPORT jboolean JNICALL Java_com_velmora_olvo_batch_ScanFile_feed(JNIEnv* env, jclass, jlong handle,
                                                                     jbyteArray bytes, jint length) {
    jboolean wanted = JNI_FALSE;
    scanjni::guardEntryPoint(env, [&] {
        scanfiles::ScanFileReader* reader = readerOf(env, handle);
        if (length < 0) {
            scanjni::throwIllegalArgumentException(env, "length must be at least 0");
            throw scanjni::JavaExceptionPending{};
        }
        scanbatch::requireRoom(env, bytes, static_cast<std::size_t>(length), "bytes");
        std::string block(static_cast<std::size_t>(length), '\0');
        env->GetByteArrayRegion(bytes, 0, length, reinterpret_cast<jbyte*>(block.data()));
        scanjni::checkJniCall(env, true, "GetByteArrayRegion");
        wanted = reader->feed(block) ? JNI_TRUE : JNI_FALSE;
    });
    return wanted;
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanFile_finish(
    JNIEnv* env, jclass, jlong handle, jint kind, jint gain, jint threshold, jint target, jlongArray lines,
    jfloatArray samples, jfloatArray display, jbooleanArray found, jintArray peakPos, jintArray peakStartPos,
    jintArray peakEndPos, jfloatArray area, jintArray code, jbooleanArray scanAgain, jintArray suggestScanGain,
    jlongArray failureLines, jbyteArray failureText, jintArray counts) {
    scanjni::guardEntryPoint(env, [&] {
        scanfiles::ScanFileReader* reader = readerOf(env, handle);
        const Task task = scanbatch::taskOf(env, kind, gain, threshold, target);
        const ResultArrays out{lines,     samples,         {display, found, peakPos, peakStartPos, peakEndPos, area},
                               code,      scanAgain,       suggestScanGain,
                               failureLines, failureText};
        requireOne(env, task, out, counts);
        const bool ok = reader->finish();
        deliver(env, task, out, counts, *reader, ok);
    });
}

JNIEXPORT void JNICALL Java_com_velmora_olvo_batch_ScanFile_close(JNIEnv* env, jclass, jlong handle) {
    scanjni::guardEntryPoint(env, [&] { delete readerOf(env, handle); });
}

}  // extern "C"
