package com.velmora.olvo.tools.scananalysis;

import java.io.InputStream;
import java.io.PrintStream;

/**
 * Where a run reads and writes; {@code terminal} says whether standard error is watched by a
 * person, which is when the progress bar is drawn.
 */
record Streams(InputStream in, PrintStream out, PrintStream err, boolean terminal) {}
