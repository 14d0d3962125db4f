package com.velmora.olvo.tools.scananalysis;

import java.io.IOException;
import java.io.InputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * NumPy's {@code .npy} files of scans: the magic string {@code \x93NUMPY}, a format version (1.0,
 * 2.0 or 3.0), the header length, a header that is a Python dict literal ({@code descr}, {@code
 * fortran_order}, {@code shape}), then the raw values. Taken: little-endian float32 or float64
 * ({@code '<f4'}, {@code '<f8'}), C order, shape (1200,) for one scan or (N, 1200) for N.
 */
final class NpyReader {
    private static final byte[] MAGIC = {(byte) 0x93, 'N', 'U', 'M', 'P', 'Y'};
    private static final int MAX_HEADER_BYTES = 1 << 20;

    /**
     * What the header says.
     *
     * @param doubles float64 values, else float32
     * @param rows the number of scans, or -1 for the one scan of a 1-D array
     * @param headerBytes where the values start
     */
    record Header(boolean doubles, long rows, long headerBytes) {
        int valueBytes() {
            return doubles ? Double.BYTES : Float.BYTES;
        }

        int scanBytes() {
            return ScanGeometry.SAMPLES * valueBytes();
        }

        /** The scans the file holds. */
        long scans() {
            return rows < 0 ? 1 : rows;
        }

        long dataBytes() {
            return scans() * scanBytes();
        }

        String shape() {
            return rows < 0 ? "(" + ScanGeometry.SAMPLES + ",)" : "(" + rows + ", " + ScanGeometry.SAMPLES + ")";
        }
    }

    /** A file that is not a NumPy file of scans; the message says why. */
    static final class BadNpy extends Exception {
        private static final long serialVersionUID = 1L;

        BadNpy(String message) {
            super(message);
        }
    }

    private NpyReader() {}

    /** Reads the header and leaves {@code in} at the first value. */
    static Header readHeader(InputStream in) throws IOException, BadNpy {
        byte[] prefix = in.readNBytes(MAGIC.length + 2);
        for (int i = 0; i < MAGIC.length; i++) {
            if (i >= prefix.length || prefix[i] != MAGIC[i]) {
                throw new BadNpy("not a NumPy .npy file (it does not start with \\x93NUMPY)");
            }
        }
        if (prefix.length < MAGIC.length + 2) throw new BadNpy("the NumPy header is cut short");
        int major = prefix[MAGIC.length] & 0xFF;
        int minor = prefix[MAGIC.length + 1] & 0xFF;
        if (major < 1 || major > 3 || minor != 0) {
            throw new BadNpy("NumPy format version " + major + "." + minor + " is not supported (1.0, 2.0 and 3.0 are)");
        }
        int sizeBytes = major == 1 ? 2 : 4;
        byte[] size = in.readNBytes(sizeBytes);
        if (size.length < sizeBytes) throw new BadNpy("the NumPy header is cut short");
        long headerLength = 0;
        for (int i = sizeBytes - 1; i >= 0; i--) headerLength = headerLength << 8 | (size[i] & 0xFF);
        if (headerLength > MAX_HEADER_BYTES) {
            throw new BadNpy("the NumPy header claims " + headerLength + " bytes; a scan file's header is far shorter");
        }
        byte[] header = in.readNBytes((int) headerLength);
        if (header.length < headerLength) throw new BadNpy("the NumPy header is cut short");
        String text = new String(header, major == 3 ? StandardCharsets.UTF_8 : StandardCharsets.ISO_8859_1);
        return headerOf(new DictParser(text).dict(), MAGIC.length + 2 + sizeBytes + headerLength);
    }

    private static Header headerOf(Map<String, Object> dict, long headerBytes) throws BadNpy {
        for (String key : List.of("descr", "fortran_order", "shape")) {
            if (!dict.containsKey(key)) throw new BadNpy("the NumPy header has no '" + key + "'");
        }
        if (dict.size() != 3) throw new BadNpy("the NumPy header has keys other than descr, fortran_order and shape");
        Object descr = dict.get("descr");
        boolean doubles;
        if ("<f4".equals(descr)) {
            doubles = false;
        } else if ("<f8".equals(descr)) {
            doubles = true;
        } else {
            throw new BadNpy("dtype " + DictParser.show(descr) + " is not supported; expected '<f4' or '<f8'"
                    + " (little-endian float32 or float64)");
        }
        Object fortranOrder = dict.get("fortran_order");
        if (!(fortranOrder instanceof Boolean)) throw new BadNpy("the NumPy header's fortran_order is not True or False");
        if ((Boolean) fortranOrder) throw new BadNpy("the array is in Fortran order; expected C order");
        if (!(dict.get("shape") instanceof List<?> shape)) throw new BadNpy("the NumPy header's shape is not a tuple");
        long rows;
        if (shape.size() == 1 && Long.valueOf(ScanGeometry.SAMPLES).equals(shape.get(0))) {
            rows = -1;
        } else if (shape.size() == 2 && Long.valueOf(ScanGeometry.SAMPLES).equals(shape.get(1))) {
            rows = (Long) shape.get(0);
        } else {
            throw new BadNpy("shape " + DictParser.show(shape) + " is not one of scans; expected (" + ScanGeometry.SAMPLES
                    + ",) or (N, " + ScanGeometry.SAMPLES + ")");
        }
        if (rows > Long.MAX_VALUE / (ScanGeometry.SAMPLES * Double.BYTES)) {
            throw new BadNpy("shape " + DictParser.show(shape) + " is too large");
        }
        return new Header(doubles, rows, headerBytes);
    }

    /** The scan of raw little-endian values at {@code raw[offset…]}; float64 as Java's (float) cast makes floats. */
    static float[] scan(byte[] raw, int offset, boolean doubles) {
        float[] samples = new float[ScanGeometry.SAMPLES];
        ByteBuffer values = ByteBuffer.wrap(raw, offset, ScanGeometry.SAMPLES * (doubles ? Double.BYTES : Float.BYTES))
                .slice().order(ByteOrder.LITTLE_ENDIAN);
        if (doubles) {
            for (int i = 0; i < samples.length; i++) samples[i] = (float) values.getDouble(i * Double.BYTES);
        } else {
            values.asFloatBuffer().get(samples);
        }
        return samples;
    }

    /** The few Python literals a .npy header holds: a dict of str keys; str, bool and int-tuple values. */
    private static final class DictParser {
        private final String text;
        private int at;

        DictParser(String text) {
            this.text = text;
        }

        Map<String, Object> dict() throws BadNpy {
            Map<String, Object> dict = new HashMap<>();
            expect('{');
            while (!peek('}')) {
                Object key = value();
                if (!(key instanceof String name)) throw damaged("a key that is not a string");
                expect(':');
                if (dict.put(name, value()) != null) throw damaged("the key '" + name + "' twice");
                if (!peek('}')) expect(',');
            }
            expect('}');
            skipBlanks();
            if (at != text.length()) throw damaged("text after the dict");
            return dict;
        }

        private Object value() throws BadNpy {
            skipBlanks();
            if (at >= text.length()) throw damaged("an end where a value belongs");
            char c = text.charAt(at);
            if (c == '\'' || c == '"') {
                int close = text.indexOf(c, at + 1);
                if (close < 0) throw damaged("a string without its closing quote");
                String value = text.substring(at + 1, close);
                at = close + 1;
                return value;
            }
            if (c == '(') {
                at++;
                List<Long> items = new ArrayList<>();
                while (!peek(')')) {
                    items.add(integer());
                    if (!peek(')')) expect(',');
                }
                expect(')');
                return items;
            }
            for (String word : List.of("True", "False")) {
                if (text.startsWith(word, at)) {
                    at += word.length();
                    return word.equals("True");
                }
            }
            throw damaged("an unexpected " + show(String.valueOf(c)));
        }

        private long integer() throws BadNpy {
            skipBlanks();
            int start = at;
            long value = 0;
            while (at < text.length() && Character.isDigit(text.charAt(at)) && text.charAt(at) < 0x80) {
                if (value > (Long.MAX_VALUE - 9) / 10) throw damaged("a dimension too large");
                value = value * 10 + (text.charAt(at++) - '0');
            }
            if (at == start) throw damaged("a dimension that is not a whole number");
            if (at < text.length() && text.charAt(at) == 'L') at++;   // written by Python 2
            return value;
        }

        private boolean peek(char c) {
            skipBlanks();
            return at < text.length() && text.charAt(at) == c;
        }

        private void expect(char c) throws BadNpy {
            if (!peek(c)) throw damaged("no '" + c + "' where one belongs");
            at++;
        }

        private void skipBlanks() {
            while (at < text.length() && (text.charAt(at) == ' ' || text.charAt(at) == '\n' || text.charAt(at) == '\t')) at++;
        }

        private BadNpy damaged(String what) {
            return new BadNpy("the NumPy header is damaged: " + what + " at character " + (at + 1));
        }

        static String show(Object value) {
            if (value instanceof String s) return ScanText.quote(s);
            if (value instanceof List<?> items) {
                StringBuilder tuple = new StringBuilder("(");
                for (int i = 0; i < items.size(); i++) tuple.append(i > 0 ? ", " : "").append(items.get(i));
                return tuple.append(items.size() == 1 ? ",)" : ")").toString();
            }
            return String.valueOf(value);
        }
    }
}
