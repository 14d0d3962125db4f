import com.velmora.olvo.batch.ScanBatch;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo;
import com.velmora.olvo.utils.ScanResultAnalysisAlgo.AlgoProcessResult;

/**
 * Run with only the shipped jar on the class path: analyses a scan through both bundled libraries
 * (ScanResultAnalysisAlgo's and ScanBatch's) and prints what it found.
 */
public class JarOnlyCheck {
    public static void main(String[] args) {
        float[] scan = new float[1200];
        for (int r = 0; r < scan.length; r++) {
            double distance = r - (4.8 * 120 + 2.3);
            scan[r] = (float) (1000 + 6000 * Math.exp(-distance * distance / 450.0));
        }
        AlgoProcessResult result = ScanResultAnalysisAlgo.algoProcess(scan);
        if (!result.pin120.findPeak || result.displayData.length != 250) {
            throw new AssertionError("expected a peak in the window centred on 120");
        }
        ScanBatch.Analyses batch = ScanBatch.analyse(scan, 2);
        if (!batch.found[2] || batch.peakPos[2] != result.pin120.peakPos
                || Float.floatToRawIntBits(batch.area[2]) != Float.floatToRawIntBits(result.pin120.area)) {
            throw new AssertionError("ScanBatch found another peak than algoProcess");
        }
        System.out.println("analysed: peak at " + result.pin120.peakPos + ", the same through ScanBatch");
    }
}
