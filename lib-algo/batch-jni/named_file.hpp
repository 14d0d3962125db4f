// A file opened by the name a Java caller gives as bytes (in the platform's file-name encoding),
// for the natives that read files themselves (ScanRows, ScanFile).
#pragma once

#include <jni.h>

namespace scanbatch {

// The file opened for reading, or -1 with the system's reason in `failure` (as much as it holds).
// Not blocking on a FIFO whose writer has gone (a stream is read after poll says it has bytes).
// NullPointerException or IllegalArgumentException (a NUL byte) for a bad name.
int openNamedFile(JNIEnv* env, jbyteArray path, jbyteArray failure);

void closeFile(int fd);

}  // namespace scanbatch
