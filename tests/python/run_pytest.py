"""Runs the Python tests with pytest; exits with pytest's code, except that
"no tests collected" (5) is a failure with a word, never a silent pass."""
import sys

import pytest

NO_TESTS = 5


def main() -> int:
    code = pytest.main(["-q", "-p", "no:cacheprovider", *sys.argv[1:]])
    if code == NO_TESTS:
        print("pytest collected no tests: the Python suite did not run", file=sys.stderr)
        return 1
    return int(code)


# The Dask workers are spawned processes that import this file again as
# their main module: only the first process runs the tests.
if __name__ == "__main__":
    sys.exit(main())
