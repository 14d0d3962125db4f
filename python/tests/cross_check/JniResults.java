import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult.PeakInfo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.OptAlgoPreProcessResult;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.file.Files;
import java.nio.file.Path;

/**
 * java JniResults.java SCANS RESULTS: the JNI library's results of the scans in a file, in the
 * layout of results_file.py, through the native methods of ScanResultAnalysisAlgo.
 */
public final class JniResults {
    private static final int SAMPLES = 1200;
    private static final int POINTS = 250;
    private static final int WINDOWS = 5;

    public static void main(String[] args) throws IOException {
        if (args.length != 2) throw new IllegalArgumentException("usage: JniResults SCANS RESULTS");
        ByteBuffer in = ByteBuffer.wrap(Files.readAllBytes(Path.of(args[0]))).order(ByteOrder.LITTLE_ENDIAN);
        int count = in.getInt();
        float[][] scans = new float[count][SAMPLES];
        // A bulk copy keeps every bit, NaN payloads included.
        for (float[] scan : scans) {
            in.asFloatBuffer().get(scan);
            in.position(in.position() + 4 * SAMPLES);
        }
        int[][] gainArguments = new int[3][count];
        for (int[] argument : gainArguments) {
            for (int s = 0; s < count; s++) argument[s] = in.getInt();
        }

        ByteBuffer out = ByteBuffer.allocate(count * (4 * POINTS + WINDOWS * 17 + 2 * 9)).order(ByteOrder.LITTLE_ENDIAN);
        AlgoProcessResult[] analyses = new AlgoProcessResult[count];
        for (int s = 0; s < count; s++) analyses[s] = ScanResultAnalysisAlgo.algoProcess(scans[s]);
        for (AlgoProcessResult analysis : analyses) {
            for (float value : analysis.displayData) out.putInt(Float.floatToRawIntBits(value));
        }
        for (AlgoProcessResult analysis : analyses) {
            for (PeakInfo peak : peaks(analysis)) out.put((byte) (peak.findPeak ? 1 : 0));
        }
        for (AlgoProcessResult analysis : analyses) for (PeakInfo peak : peaks(analysis)) out.putInt(peak.peakPos);
        for (AlgoProcessResult analysis : analyses) for (PeakInfo peak : peaks(analysis)) out.putInt(peak.peakStartPos);
        for (AlgoProcessResult analysis : analyses) for (PeakInfo peak : peaks(analysis)) out.putInt(peak.peakEndPos);
        for (AlgoProcessResult analysis : analyses) {
            for (PeakInfo peak : peaks(analysis)) out.putInt(Float.floatToRawIntBits(peak.area));
        }

        for (boolean fScan : new boolean[] {true, false}) {
            OptAlgoPreProcessResult[] advice = new OptAlgoPreProcessResult[count];
            for (int s = 0; s < count; s++) {
                advice[s] = fScan
                        ? ScanResultAnalysisAlgo.fScanQmxOptAlgoPreProcess(
                                scans[s], gainArguments[0][s], gainArguments[1][s], gainArguments[2][s])
                        : ScanResultAnalysisAlgo.tScanQmxOptAlgoPreProcess(
                                scans[s], gainArguments[0][s], gainArguments[1][s], gainArguments[2][s]);
            }
            for (OptAlgoPreProcessResult one : advice) out.putInt(one.code);
            for (OptAlgoPreProcessResult one : advice) out.put((byte) (one.scanAgain ? 1 : 0));
            for (OptAlgoPreProcessResult one : advice) out.putInt(one.suggestScanGain);
        }
        Files.write(Path.of(args[1]), java.util.Arrays.copyOf(out.array(), out.position()));
    }

    private static PeakInfo[] peaks(AlgoProcessResult analysis) {
        return new PeakInfo[] {analysis.pin040, analysis.pin080, analysis.pin120, analysis.pin160, analysis.pin200};
    }
}
