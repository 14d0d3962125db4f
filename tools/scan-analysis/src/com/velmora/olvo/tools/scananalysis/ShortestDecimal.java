package com.velmora.olvo.tools.scananalysis;

import java.math.BigDecimal;
import java.math.MathContext;
import java.math.RoundingMode;

/**
 * The decimal that JDK 19 and later print for a float: of the decimals that round to it, those
 * with the fewest digits (with one, those with two as well), and of them the closest, the one with
 * an even last digit on a tie. JDK 17's {@code Float.toString} sometimes prints a digit more
 * (1.28619213E9 where 1.2861921E9 reads back the same), so the tool's output would depend on the
 * JDK it runs on.
 */
final class ShortestDecimal {
    private static final BigDecimal TWO = BigDecimal.valueOf(2);
    /** A float's decimal never needs more digits. */
    private static final int MOST_DIGITS = 9;

    private ShortestDecimal() {}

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
