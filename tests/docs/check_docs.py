#!/usr/bin/env python3
"""Fails when the documents and the program disagree.

    check_docs.py SOURCE_ROOT VORNUI FARMSIM

- every option `vornui --help` lists is in the user guide, and every option
  a document gives vornui, scripts/run or farmsim exists;
- every setting of the settings catalogue is in the user guide or the site
  guide;
- every built-in action and every shipped menu plug-in is in the user guide;
- every name of the scripting contract is in the plug-in writer's guide;
- every file or folder of the checkout a document names exists;
- no document carries a commit hash, and the README stays short.
"""
import glob
import os
import re
import subprocess
import sys

ROOT, VORNUI, FARMSIM = sys.argv[1:4]
DOCS = ["README.md"] + sorted(
    os.path.relpath(p, ROOT) for p in glob.glob(os.path.join(ROOT, "docs", "*.md")))
DOCS += ["plugins/README.md", "tools/farmsim/README.md", "tools/python/README.md"]
README_MOST_LINES = 200
# Top folders of the checkout: a path in backticks that starts with one of
# them names a file or folder that must exist.
TOP = ("farmclient/", "src/", "tests/", "tools/", "scripts/", "bench/", "fuzz/", "docs/",
       "resources/", "plugins/", "cmake/", "preferenceLib/", "securityLib/", ".ci/")
# Files the build makes inside the checkout's layout, named by the documents.
GENERATED = {"resources/data/securityLib.sqlite": "resources/sql/securityLib.sql"}

failures = []


def read(rel):
    with open(os.path.join(ROOT, rel), encoding="utf-8") as f:
        return f.read()


def fail(text):
    failures.append(text)


texts = {rel: read(rel) for rel in DOCS if os.path.exists(os.path.join(ROOT, rel))}
for rel in ("docs/user-guide.md", "docs/plugins.md", "docs/site-guide.md", "docs/design.md",
            "docs/performance.md", "docs/testing.md"):
    if rel not in texts:
        fail(f"{rel} is missing")
guide = texts.get("docs/user-guide.md", "")
site = texts.get("docs/site-guide.md", "")
plugins = texts.get("docs/plugins.md", "")


def help_text(program, *arguments):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("DISPLAY", None)
    done = subprocess.run([program, *arguments], capture_output=True, text=True, env=env,
                          timeout=60)
    return done.stdout + done.stderr


def long_options(text):
    return set(re.findall(r"(?<![\w-])(--[a-zA-Z][\w-]*)", text))


def short_options(text):
    return set(re.findall(r"(?<![\w-])(-[a-zA-Z])(?![\w-])", text))


# ---- command-line options ----
vornui_help = help_text(VORNUI, "--help-all")
vornui_options = long_options(vornui_help) | short_options(vornui_help)
for option in sorted(long_options(help_text(VORNUI, "--help"))):
    if f"`{option}" not in guide and f" {option}" not in guide:
        fail(f"docs/user-guide.md does not describe vornui's option {option}")
farmsim_options = long_options(help_text(FARMSIM, "--help"))
run_script = read("scripts/run")
run_options = set(re.findall(r"^\s*(--?[\w-]+)(?:\|[\w-]+)*\)", run_script, re.M))
run_options |= set(re.findall(r"\|(--?[\w-]+)\)", run_script))
known = {"vornui": vornui_options, "scripts/run": run_options | {"--"},
         "farmsim": farmsim_options}
# "vornui --help", "scripts/run --big", "build/tools/farmsim/farmsim --jobs 200":
# the options that follow a program's name on one line belong to it.
command = re.compile(r"(?<![\w/.-])((?:[\w.-]+/)*(vornui|scripts/run|farmsim))((?:[ \t]+[^\s`|]+)*)")
for rel, text in texts.items():
    for line in text.splitlines():
        for match in command.finditer(line):
            name = match.group(2)
            if name == "vornui" and "/" in match.group(1):
                continue
            for word in match.group(3).split():
                if word == "--" and name == "scripts/run":
                    break
                if re.fullmatch(r"--?[a-zA-Z][\w-]*", word) and word not in known[name]:
                    fail(f"{rel} gives {name} the option {word}, which it does not have")

# ---- settings ----
catalogue = read("src/L1/config/SettingsCatalogue.h")
keys = re.findall(r'inline const Setting \w+\s*\{\s*\w+,\s*QStringLiteral\("[^"]*"\),\s*'
                  r'QStringLiteral\("([A-Z0-9_]+)"\)', catalogue)
if len(keys) < 40:
    fail(f"only {len(keys)} settings read from the catalogue: has its form changed?")
for key in keys:
    if key not in guide and key not in site:
        fail(f"the setting {key} is in neither docs/user-guide.md nor docs/site-guide.md")

# ---- built-in actions and shipped menu plug-ins ----
actions = set()
for path in glob.glob(os.path.join(ROOT, "src/L3/plugin/internal/*.cpp")):
    with open(path, encoding="utf-8") as f:
        source = f.read()
    actions |= set(re.findall(r'(?:jobEntry|hostEntry|entry)\(QStringLiteral\("([^"]+)"\)', source))
    actions |= set(re.findall(r'JobCommand\{QStringLiteral\("([^"]+)"\)', source))
for path in glob.glob(os.path.join(ROOT, "plugins/menus/**/*.py"), recursive=True):
    with open(path, encoding="utf-8") as f:
        actions |= set(re.findall(r"^\s*name\s*=\s*'([^']+)'", f.read(), re.M))
if len(actions) < 15:
    fail(f"only {len(actions)} built-in actions found: has their form changed?")
for action in sorted(actions):
    if action not in guide:
        fail(f'docs/user-guide.md does not describe the action "{action}"')

# ---- the scripting contract ----
contract = read("src/L3/plugin/integration/ScriptingContract.h")
names = set()
for block in re.findall(r"inline constexpr Name \w+\[\] = \{(.*?)\};", contract, re.S):
    names |= set(re.findall(r'\{"([^"]+)",', block))
names |= set(re.findall(r'inline constexpr PythonClass \w+\{\s*"(\w+)"', contract))
if len(names) < 100:
    fail(f"only {len(names)} names read from the scripting contract: has its form changed?")
for name in sorted(names):
    if f"`{name}" not in plugins and f"{name}(" not in plugins:
        fail(f"docs/plugins.md does not name `{name}` of the scripting contract")

# ---- named files exist ----
for rel, text in texts.items():
    for span in re.findall(r"`([^`\s]+)`", text):
        path = span.rstrip(".,:;")
        if not path.startswith(TOP) or re.search(r"[<>*{}$]", path):
            continue
        path = path.split("::")[0]
        path = GENERATED.get(path, path)
        # A class is named by its files' common stem (src/L2/proxy/FeedReader).
        if not any(os.path.exists(os.path.join(ROOT, path + end)) for end in ("", ".h", ".cpp")):
            fail(f"{rel} names {path}, which is not in the checkout")

# ---- no history in the documents ----
for rel, text in texts.items():
    for word in re.findall(r"(?<![\w#-])([0-9a-f]{7,12})(?![\w-])", text):
        if re.search(r"[a-f]", word) and re.search(r"[0-9]", word):
            fail(f"{rel} carries what looks like a commit hash: {word}")
readme_lines = texts.get("README.md", "").count("\n")
if readme_lines > README_MOST_LINES:
    fail(f"README.md has {readme_lines} lines; it should stay under {README_MOST_LINES}")

for text in failures:
    print("check-docs:", text)
if failures:
    sys.exit(1)
print(f"check-docs: {len(texts)} documents agree with the program")
