package com.velmora.olvo.tools.scananalysis;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.google.gson.JsonElement;
import com.google.gson.JsonObject;
import com.google.gson.JsonParser;
import com.velmora.olvo.tools.scananalysis.ScanAnalysisCliTest.Run;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

/**
 * The examples and a set of bad and unusual files give the recorded standard output, byte for
 * byte, exit status and failure messages, kept in test/golden by make-golden.py (the build's
 * {@code scan-analysis-golden} target re-records them when the output is meant to change). The
 * tool runs as a process in a folder holding {@code examples} and {@code inputs}, so that the file
 * names, and so the table widths, are the recorded ones.
 */
class RecordedOutputTest {
    static Path golden() {
        String folder = System.getenv("SCAN_ANALYSIS_GOLDEN");
        assertEquals(true, folder != null && Files.isDirectory(Path.of(folder)),
                "SCAN_ANALYSIS_GOLDEN must name test/golden (the CTest test sets it)");
        return Path.of(folder);
    }

    static Stream<Arguments> cases() throws IOException {
        JsonObject results = JsonParser.parseString(Files.readString(golden().resolve("results.json")))
                .getAsJsonObject().getAsJsonObject("cases");
        List<Arguments> cases = new ArrayList<>();
        for (JsonElement element : JsonParser.parseString(Files.readString(golden().resolve("cases.json"))).getAsJsonArray()) {
            JsonObject definition = element.getAsJsonObject();
            String name = definition.get("name").getAsString();
            List<String> args = new ArrayList<>();
            definition.getAsJsonArray("args").forEach(arg -> args.add(arg.getAsString()));
            String stdin = definition.has("stdin") ? definition.get("stdin").getAsString() : null;
            JsonObject result = results.getAsJsonObject(name);
            List<String> failures = new ArrayList<>();
            result.getAsJsonArray("failures").forEach(failure -> failures.add(failure.getAsString()));
            cases.add(Arguments.of(name, args, stdin, result.get("status").getAsInt(), failures));
        }
        return cases.stream();
    }

    @TempDir
    Path work;

    @ParameterizedTest(name = "{0}")
    @MethodSource("cases")
    void givesTheRecordedOutput(String name, List<String> args, String stdin, int status, List<String> failures)
            throws IOException, InterruptedException {
        Files.createSymbolicLink(work.resolve("examples"), Path.of(ScanAnalysisCliTest.example("")).toAbsolutePath());
        Files.createSymbolicLink(work.resolve("inputs"), golden().resolve("inputs").toAbsolutePath());
        Run run = ChildTool.run(work, stdin == null ? null : in -> Files.copy(work.resolve(stdin), in), List.of(), args);
        assertEquals(Files.readString(golden().resolve(name + ".stdout"), StandardCharsets.UTF_8), run.out());
        assertEquals(status, run.status(), run.err());
        List<String> messages = new ArrayList<>();
        for (String line : run.err().split("\n")) {
            if (line.startsWith("scan-analysis: ")) messages.add(line.substring("scan-analysis: ".length()));
        }
        assertEquals(failures, messages);
    }
}
