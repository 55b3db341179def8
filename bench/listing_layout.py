"""Lines of RCG's levels and transitions listings, column by column, for the
lineprep benchmark generators."""

PARENTS = ["1S", "3P", "1D", "3F", "2D", "4F", "2P", "4P"]
TERMS = ["1S ", "3P ", "1D ", "3F ", "5D ", "3D ", "1P ", "1F "]


def put(line, column, text):
    at = column - 1
    if len(line) < at + len(text):
        line += " " * (at + len(text) - len(line))
    return line[:at] + text + line[at + len(text):]


def level_line(exp, calc, j, config, term, starred):
    line = put("", 1, ("%.5f" % exp).rjust(12))
    line = put(line, 13, "*" if starred else " ")
    line = put(line, 14, ("%.4f" % calc).rjust(10))
    line = put(line, 26, "J=")
    line = put(line, 28, ("%.1f" % j).rjust(4))
    line = put(line, 42, config.ljust(7))
    line = put(line, 50, term[:2])
    return put(line, 54, term[2:])


def designation_line(energy, j, term, config):
    line = put("", 2, "* * *")
    line = put(line, 7, ("%.5f" % energy).rjust(12))
    line = put(line, 20, ("%.1f" % j).rjust(4))
    line = put(line, 30, term[:2])
    line = put(line, 34, term[2:])
    return put(line, 48, config.ljust(7))


def transition_head(energy, j, number, term):
    """Columns 1-30 of a transition line: the other level of the pair."""
    line = put("", 3, ("%.3f" % energy).rjust(10))
    line = put(line, 14, ("%.1f" % j).rjust(4))
    line = put(line, 19, str(number).rjust(2))
    line = put(line, 23, term[:2])
    return put(line, 27, term[2:])
