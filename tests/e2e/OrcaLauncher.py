# Starts Orca (/usr/bin/orca, with the arguments given) beside any other Orca of the
# same user: Orca refuses to start while a process called "orca" runs, and names
# itself so. Tests run side by side, each with a desktop of its own, so neither is
# wanted here: this one keeps the name of its interpreter and looks for no other.
import runpy
import sys

orca = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")
launcher = orca["main"].__globals__
launcher["otherOrcas"] = lambda: []
launcher["setProcessName"] = lambda name: False
sys.argv = ["orca"] + sys.argv[1:]
sys.exit(launcher["main"]())
