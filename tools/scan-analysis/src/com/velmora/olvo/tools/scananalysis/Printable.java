package com.velmora.olvo.tools.scananalysis;

/** Text from files or file names made safe for a terminal: every control character becomes '?'. */
final class Printable {
    private Printable() {}

    static String of(String text) {
        if (text.chars().noneMatch(Character::isISOControl)) return text;
        StringBuilder out = new StringBuilder(text.length());
        text.codePoints().forEach(c -> out.appendCodePoint(Character.isISOControl(c) ? '?' : c));
        return out.toString();
    }
}
