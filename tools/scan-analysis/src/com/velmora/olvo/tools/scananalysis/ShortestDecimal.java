package com.velmora.olvo.tools.scananalysis;

import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;

/**
 * A float written as JDK 19 and later write it ({@code Float.toString}): of the decimals that round
 * to it, those with the fewest digits (with one, those with two as well), and of them the closest,
 * the one with an even last digit on a tie. JDK 17's {@code Float.toString} sometimes writes a
 * digit more (1.28619213E9 where 1.2861921E9 reads back the same), so without this the tool's
 * output would depend on the JDK it runs on.
 */
final class ShortestDecimal {
    private static final boolean TO_STRING_IS_SHORTEST = Runtime.version().feature() >= 19;
    /**
     * Below this magnitude, JDK 17's {@code Float.toString} is the shortest decimal whenever it has
     * three digits or more and no decimal of one digit fewer reads back: checked on every float.
     */
    private static final float TO_STRING_CHECKED_BELOW = 1e24f;
    private static final BigDecimal TWO = BigDecimal.valueOf(2);
    /** A float's decimal never needs more digits. */
    private static final int MOST_DIGITS = 9;

    // 5^k and 10^k for the places of plainIfExact.
    private static final long[] FIVE_POWERS = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125, 9765625};
    private static final long[] TEN_POWERS = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
        1000000000, 10000000000L};

    private ShortestDecimal() {}

    /**
     * The shortest decimal of a float from 10^-3 up to 2^24 in magnitude, written plain with at least
     * one decimal, when it is the float's exact value; null for any other float. A float m / 2^k (m
     * odd) is the decimal of k places m × 5^k / 10^k. When one unit of its last place, 10^-k, is more
     * than half the float's spacing, no decimal of fewer digits reads back as the float (each is at
     * least that unit away) and no other decimal of as many digits does either: the exact value is the
     * shortest decimal, and the closest. Integers and halves of the magnitudes of areas are such.
     * (Below 10^-3 the text comes from {@code Float.toString}'s exponent form, whose digits it keeps,
     * as in 0.00010: those floats take the search's way.)
     */
    static String plainIfExact(float value) {
        float magnitude = Math.abs(value);
        if (!(magnitude >= 1e-3f && magnitude < 0x1p24f)) return null;  // NaN too
        int bits = Float.floatToRawIntBits(magnitude);
        long m = (bits & 0x7F_FFFF) | 0x80_0000;  // normal: below 2^24 it is m / 2^spacingPlaces
        int spacingPlaces = 150 - (bits >>> 23);    // the spacing is 2^-spacingPlaces
        int k = spacingPlaces;
        while (k > 0 && (m & 1) == 0) {
            m >>= 1;
            k--;
        }
        // 10^-k > 2^-spacingPlaces / 2
        if (k >= TEN_POWERS.length || TEN_POWERS[k] >= 1L << (spacingPlaces + 1)) return null;
        long unscaled = m * FIVE_POWERS[k];
        String digits = unscaled <= Integer.MAX_VALUE ? Integer.toString((int) unscaled) : Long.toString(unscaled);
        StringBuilder text = new StringBuilder(digits.length() + 4);
        if (value < 0) text.append('-');
        if (k == 0) return text.append(digits).append(".0").toString();
        int whole = digits.length() - k;
        if (whole <= 0) {
            text.append("0.");
            for (int i = whole; i < 0; i++) text.append('0');
            return text.append(digits).toString();
        }
        return text.append(digits, 0, whole).append('.').append(digits, whole, digits.length()).toString();
    }

    /** What {@code Float.toString} writes from JDK 19 on, on every JDK. */
    static String string(float value) {
        String written = Float.toString(value);
        if (TO_STRING_IS_SHORTEST || !Float.isFinite(value) || value == 0) return written;
        float magnitude = Math.abs(value);
        if (magnitude < TO_STRING_CHECKED_BELOW && isShortest(written, value)) return written;
        return written(of(value), magnitude);
    }

    /** The shortest decimal of a finite, nonzero float, with no trailing zeros. */
    static BigDecimal of(float value) {
        if (!Float.isFinite(value) || value == 0) {
            throw new IllegalArgumentException("a finite, nonzero float is needed, not " + value);
        }
        if (value < 0) return of(-value).negate();
        BigDecimal exact = new BigDecimal(value);
        BigDecimal below = exact.add(new BigDecimal(Math.nextDown(value))).divide(TWO);
        float next = Math.nextUp(value);
        BigDecimal above = Float.isInfinite(next) ? exact.add(new BigDecimal(Math.ulp(value)).divide(TWO))
                : exact.add(new BigDecimal(next)).divide(TWO);
        // A decimal halfway to a neighbour rounds to the float whose last bit is 0.
        boolean ends = (Float.floatToRawIntBits(value) & 1) == 0;

        BigDecimal best = null;
        for (int digits = 1; digits <= MOST_DIGITS && (best == null || digits == 2); digits++) {
            for (RoundingMode mode : new RoundingMode[] {RoundingMode.FLOOR, RoundingMode.CEILING}) {
                BigDecimal candidate = exact.round(new MathContext(digits, mode));
                if (inside(candidate, below, above, ends) && closer(candidate, best, exact)) best = candidate;
            }
        }
        if (best == null) throw new IllegalStateException("no decimal of at most 9 digits for " + value);
        return best.stripTrailingZeros();
    }

    /** A decimal in {@code Float.toString}'s form: plain from 10^-3 up to 10^7, else d.ddd…E±n. */
    static String written(BigDecimal decimal, float magnitude) {
        if (magnitude >= 1e-3f && magnitude < 1e7f) {
            String plain = decimal.toPlainString();
            return plain.indexOf('.') < 0 ? plain + ".0" : plain;
        }
        String digits = decimal.unscaledValue().abs().toString();
        int exponent = digits.length() - 1 - decimal.scale();
        return (decimal.signum() < 0 ? "-" : "") + digits.charAt(0) + "."
                + (digits.length() > 1 ? digits.substring(1) : "0") + "E" + exponent;
    }

    /** Whether a decimal that reads back as value has three digits or more and none of one fewer does. */
    private static boolean isShortest(String written, float value) {
        int mark = written.indexOf('E');
        int exponent = mark < 0 ? 0 : Integer.parseInt(written.substring(mark + 1));
        String mantissa = mark < 0 ? written : written.substring(0, mark);
        int point = mantissa.indexOf('.');
        int start = mantissa.charAt(0) == '-' ? 1 : 0;
        String digits = mantissa.substring(start, point) + mantissa.substring(point + 1);
        exponent += point - start; // value = 0.digits × 10^exponent
        int first = 0;
        while (first < digits.length() - 1 && digits.charAt(first) == '0') {
            first++;
            exponent--;
        }
        int end = digits.length();
        while (end > first + 1 && digits.charAt(end - 1) == '0') end--;
        if (end - first < 3) return false;
        float magnitude = Math.abs(value);
        char[] shorter = digits.substring(first, end - 1).toCharArray();
        if (Float.parseFloat("0." + new String(shorter) + "E" + exponent) == magnitude) return false;
        int i = shorter.length - 1;
        while (i >= 0 && shorter[i] == '9') shorter[i--] = '0';
        String up = i < 0 ? "0.1E" + (exponent + 1) : "0." + new String(bumped(shorter, i)) + "E" + exponent;
        return Float.parseFloat(up) != magnitude;
    }

    private static char[] bumped(char[] digits, int at) {
        digits[at]++;
        return digits;
    }

    private static boolean inside(BigDecimal candidate, BigDecimal below, BigDecimal above, boolean ends) {
        int low = candidate.compareTo(below);
        int high = candidate.compareTo(above);
        return ends ? low >= 0 && high <= 0 : low > 0 && high < 0;
    }

    private static boolean closer(BigDecimal candidate, BigDecimal best, BigDecimal exact) {
        if (best == null) return true;
        int order = candidate.subtract(exact).abs().compareTo(best.subtract(exact).abs());
        return order < 0 || order == 0 && !candidate.stripTrailingZeros().unscaledValue().testBit(0);
    }
}
