"""What the tool benchmarks share: generated inputs, and a tool run as its launcher runs it,
today's or an older commit's built from git (build-baseline.sh)."""
import os
import resource
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MAIN = "com.velmora.olvo.tools.scananalysis.ScanAnalysis"


def log(*words):
    print(*words, file=sys.stderr, flush=True)


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def generate(kind, scans, path):
    if os.path.exists(path):
        return path
    log(f"generating {path} ...")
    run(["java", os.path.join(HERE, "GenerateScans.java"), kind, str(scans), path + ".part"])
    os.rename(path + ".part", path)
    return path


class Tool:
    """A tool as its launcher runs it: `launcher` for today's, `java -cp class_path` for the older one's."""

    def __init__(self, launcher=None, class_path=None, library_path=None):
        self.launcher = launcher
        self.class_path = class_path
        self.library_path = library_path

    def command(self, args, jvm=()):
        """The command and its environment; JVM options reach the launcher through JDK_JAVA_OPTIONS."""
        if self.launcher:
            return [self.launcher, *args], dict(os.environ, JDK_JAVA_OPTIONS=" ".join(jvm)) if jvm else None
        return (["java", "-Djava.awt.headless=true", "-Djava.library.path=" + self.library_path, *jvm,
                 "-cp", self.class_path, MAIN, *args], None)

    def seconds(self, args, jvm=(), output=None):
        """Wall time of one run, JVM start included; output kept in the file `output` if given."""
        return self.timed(args, jvm, output)[0]

    def timed(self, args, jvm=(), output=None):
        """(wall seconds, CPU seconds: user and system of the process and its threads) of one run."""
        with open(output or os.devnull, "wb") as out:
            command, env = self.command(args, jvm)
            cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            done = subprocess.run(command, env=env, stdout=out, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
            elapsed = time.perf_counter() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if done.returncode != 0:
            raise RuntimeError(f"{args} failed with {done.returncode}: {done.stderr.decode()[-2000:]}")
        return elapsed, after.ru_utime + after.ru_stime - cpu.ru_utime - cpu.ru_stime

    def first_lines(self, args):
        """Seconds from the start until the first and the second output line (the header, the first row)."""
        command, env = self.command(args)
        start = time.perf_counter()
        process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   stdin=subprocess.DEVNULL)
        process.stdout.readline()
        first = time.perf_counter() - start
        process.stdout.readline()
        second = time.perf_counter() - start
        process.kill()
        process.wait()
        return first, second


def older_tool(commit, build):
    """The tool of `commit`, compiled against `build`'s classes jar and run on its libraries."""
    class_path = run([os.path.join(HERE, "build-baseline.sh"), commit, build], capture_output=True,
                     text=True).stdout.strip()
    return Tool(class_path=class_path, library_path=os.path.join(build, "native"))
