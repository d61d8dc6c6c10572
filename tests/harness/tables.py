"""Reading the Tables that the server answers."""


def names(table):
    """The first cell of every row, in order: for a Table of objects, their names."""
    return [row["cells"][0] for row in table["rows"]]
