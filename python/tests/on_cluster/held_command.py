"""python3 -m scananalysis.distributed, held once it has claimed --out and before it sizes its
inputs, until the file named by SCAN_HELD_RUN_RELEASE exists: a run that holds its folder for as
long as a test needs."""
import os
import sys
import time

from scananalysis.distributed import command


def main() -> int:
    release = os.environ["SCAN_HELD_RUN_RELEASE"]
    analyze_inputs = command.analyze_inputs

    def held(*arguments, **keywords):
        deadline = time.monotonic() + 120
        while not os.path.exists(release) and time.monotonic() < deadline:
            time.sleep(0.02)
        return analyze_inputs(*arguments, **keywords)

    command.analyze_inputs = held
    return command.main(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
