import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/** Prints the bits of Float.parseFloat of each line of standard input, one per line: what the tool reads. */
public final class ParseFloats {
    public static void main(String[] args) throws IOException {
        BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        StringBuilder out = new StringBuilder();
        String line;
        while ((line = in.readLine()) != null) {
            out.append(Float.floatToRawIntBits(Float.parseFloat(line))).append('\n');
        }
        System.out.print(out);
    }
}
