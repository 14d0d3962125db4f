package com.velmora.olvo.tools.scananalysis;

import java.nio.charset.StandardCharsets;

/**
 * Reads one plain decimal number, {@code [+-]?(digits[.digits?] | .digits)([eE][+-]?digits)?},
 * from ASCII bytes into the float that {@link Float#parseFloat} gives for it. One pass, linear in
 * the token's length. {@code NaN}, {@code Infinity}, hexadecimal and type suffixes are refused.
 *
 * <p>Most tokens take an exact fast path: up to 7 digits without an exponent, or a mantissa below
 * 2^24 with a decimal exponent within
 * ±10 is one correctly rounded float operation on exact operands (every power of ten up to 10^10
 * is a float); a mantissa below 2^53 with an exponent within ±22 is one correctly rounded double
 * operation, whose rounding to float can differ from rounding the decimal directly only when the
 * double lies exactly halfway between two floats. Those tokens, and all others, go to {@link
 * Float#parseFloat}.
 */
final class NumberReader {
    /** Returned for a token that is not a plain decimal number. */
    static final long NOT_A_NUMBER = -1L;

    private static final int MAX_SHORT_DIGITS = 7;
    // Below this the mantissa takes another digit without overflow (18 digits in all).
    private static final long MANTISSA_ROOM = 100_000_000_000_000_000L;
    private static final long MAX_FLOAT_MANTISSA = 1L << 24;
    private static final int MAX_FLOAT_POWER = 10;
    private static final long MAX_DOUBLE_MANTISSA = 1L << 53;
    private static final int MAX_DOUBLE_POWER = 22;
    // The double bits below float precision: exactly the top one set is a float midpoint.
    private static final long BELOW_FLOAT_MASK = (1L << 29) - 1;
    private static final long FLOAT_MIDPOINT = 1L << 28;
    private static final float[] FLOAT_POWERS = new float[MAX_FLOAT_POWER + 1];
    private static final double[] DOUBLE_POWERS = new double[MAX_DOUBLE_POWER + 1];

    static {
        double power = 1;
        for (int i = 0; i <= MAX_DOUBLE_POWER; i++) {
            DOUBLE_POWERS[i] = power;
            if (i <= MAX_FLOAT_POWER) FLOAT_POWERS[i] = (float) power;
            power *= 10;
        }
    }

    private NumberReader() {}

    /**
     * The float of the token {@code text[start, end)} as its raw bits in the low 32 bits of the
     * result, or {@link #NOT_A_NUMBER}. A token beyond the float range gives an infinity, as
     * parseFloat does.
     */
    static long read(byte[] text, int start, int end) {
        if (start < 0 || end > text.length || start > end) {
            throw new IndexOutOfBoundsException("token [" + start + ", " + end + ") of " + text.length + " bytes");
        }
        long read = readPrefix(text, start, end);
        return read == NOT_A_NUMBER || stop(read) != end ? NOT_A_NUMBER : read & 0xFFFF_FFFFL;
    }

    /** The same for a token held as text; any character beyond ASCII makes it not a number. */
    static long read(String token) {
        byte[] bytes = new byte[token.length()];
        for (int i = 0; i < bytes.length; i++) {
            char c = token.charAt(i);
            if (c >= 0x80) return NOT_A_NUMBER;
            bytes[i] = (byte) c;
        }
        return read(bytes, 0, bytes.length);
    }

    /** Where {@link #readPrefix} stopped. */
    static int stop(long read) {
        return (int) (read >>> 32);
    }

    /**
     * Reads the number that starts at {@code start}, up to the first byte that cannot continue it
     * (or {@code limit}): its float bits in the low 32 bits and that byte's index in the high 32.
     * {@link #NOT_A_NUMBER} when what precedes that byte is not a number.
     */
    static long readPrefix(byte[] text, int start, int limit) {
        // The common short token, kept small so that callers inline it: below 10^7 every such
        // mantissa and power of ten is a float, and one division rounds exactly.
        int digitsStart = start < limit && (text[start] == '+' || text[start] == '-') ? start + 1 : start;
        int integerEnd = digitsEnd(text, digitsStart, limit);
        int end = integerEnd < limit && text[integerEnd] == '.' ? digitsEnd(text, integerEnd + 1, limit) : integerEnd;
        int fraction = Math.max(0, end - integerEnd - 1);
        int digits = integerEnd - digitsStart + fraction;
        if (digits == 0 || digits > MAX_SHORT_DIGITS || (end < limit && (text[end] | 0x20) == 'e')) {
            return readAny(text, start, limit);
        }
        long mantissa = 0;
        for (int i = digitsStart; i < end; i++) {
            if (i != integerEnd) mantissa = mantissa * 10 + (text[i] - '0');
        }
        float value = mantissa / FLOAT_POWERS[fraction];
        return (long) end << 32 | Float.floatToRawIntBits(text[start] == '-' ? -value : value) & 0xFFFF_FFFFL;
    }

    private static int digitsEnd(byte[] text, int from, int limit) {
        int i = from;
        while (i < limit && text[i] >= '0' && text[i] <= '9') i++;
        return i;
    }

    private static long readAny(byte[] text, int start, int limit) {
        int i = start;
        boolean negative = false;
        if (i < limit && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            i++;
        }
        long mantissa = 0;
        int scale = 0;              // the decimal exponent the digits carry
        boolean inexact = false;    // a non-zero digit did not fit into the mantissa
        int digitsStart = i;
        for (int digit; i < limit && (digit = text[i] - '0') >= 0 && digit <= 9; i++) {
            if (mantissa < MANTISSA_ROOM) {
                mantissa = mantissa * 10 + digit;
            } else {
                scale++;
                inexact |= digit != 0;
            }
        }
        int digits = i - digitsStart;
        if (i < limit && text[i] == '.') {
            int fractionStart = ++i;
            for (int digit; i < limit && (digit = text[i] - '0') >= 0 && digit <= 9; i++) {
                if (mantissa < MANTISSA_ROOM) {
                    mantissa = mantissa * 10 + digit;
                    scale--;
                } else {
                    inexact |= digit != 0;
                }
            }
            digits += i - fractionStart;
        }
        if (digits == 0) return NOT_A_NUMBER;
        int exponent = 0;
        if (i < limit && (text[i] | 0x20) == 'e') {
            i++;
            boolean negativeExponent = false;
            if (i < limit && (text[i] == '+' || text[i] == '-')) {
                negativeExponent = text[i] == '-';
                i++;
            }
            int exponentStart = i;
            for (int digit; i < limit && (digit = text[i] - '0') >= 0 && digit <= 9; i++) {
                // Beyond a million the value is 0 or infinite whatever the digits; keep counting.
                if (exponent < 1_000_000) exponent = exponent * 10 + digit;
            }
            if (i == exponentStart) return NOT_A_NUMBER;
            if (negativeExponent) exponent = -exponent;
        }
        return (long) i << 32 | Float.floatToRawIntBits(value(text, start, i, negative, mantissa, exponent + scale, inexact))
                & 0xFFFF_FFFFL;
    }

    private static float value(byte[] text, int start, int end, boolean negative, long mantissa, int power,
                               boolean inexact) {
        if (mantissa == 0 && !inexact) return negative ? -0.0f : 0.0f;
        if (!inexact && mantissa < MAX_FLOAT_MANTISSA && power >= -MAX_FLOAT_POWER && power <= MAX_FLOAT_POWER) {
            float value = power < 0 ? mantissa / FLOAT_POWERS[-power] : mantissa * FLOAT_POWERS[power];
            return negative ? -value : value;
        }
        if (!inexact && mantissa < MAX_DOUBLE_MANTISSA && power >= -MAX_DOUBLE_POWER && power <= MAX_DOUBLE_POWER) {
            double value = power < 0 ? mantissa / DOUBLE_POWERS[-power] : mantissa * DOUBLE_POWERS[power];
            if ((Double.doubleToRawLongBits(value) & BELOW_FLOAT_MASK) != FLOAT_MIDPOINT) {
                return negative ? (float) -value : (float) value;
            }
        }
        return Float.parseFloat(new String(text, start, end - start, StandardCharsets.ISO_8859_1));
    }
}
