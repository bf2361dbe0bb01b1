# Compares what the program's job and worker lists show (a dump of their
# views, see lists_probe.py) with what the farm holds, read through the
# farm's Python module: every job and worker shown exactly once, with its
# status, progress, priority, slots and owner as the farm has them, under
# the level row of its owner, in the order of the sorted column; nothing
# shown that the farm no longer has, nothing missing that passes the
# filter. Run with the farm held still.
#
#   lists_check.py VN_CONF DUMP MIN_PRIORITY
#
# prints one JSON object: {"jobs": N, "workers": N, "mismatches": [...]}
# (at most 40 mismatches named, "more" counts the rest).
import json
import re
import sys

import vn

conf, dump_path, min_priority = sys.argv[1], sys.argv[2], int(sys.argv[3])
vn.setconfig(conf)
vn.setsupervisor("127.0.0.1")
vn.settimeout(10000)

mismatches = []
more = [0]


def bad(text):
    if len(mismatches) < 40:
        mismatches.append(text)
    else:
        more[0] += 1


with open(dump_path, encoding="utf-8") as f:
    dump = json.load(f)


def find_list(title):
    """The list the user sees under that title, else a hidden one."""
    titled = [shown for shown in dump.get("lists", []) if shown["title"].strip() == title]
    titled.sort(key=lambda shown: not shown["visible"])
    return titled[0] if titled else None


jobs = {j["id"]: j for j in vn.jobinfo(fields=["status", "todo", "todotally", "priority", "user", "cpus"])}
hosts = {h["name"]: h for h in vn.hostinfo()}


def progress(job):
    tally = job["todotally"]
    if sum(tally.values()) <= 0:
        return "100%"
    return "%d%%" % (tally.get("complete", 0) * 100 // job["todo"] if job["todo"] else 0)


def expected_job(job):
    return {
        "Status": job["status"],
        "Priority": str(job["priority"]),
        "Progress": progress(job),
        "Slots": "%d/%d" % (job["todotally"].get("running", 0), job["cpus"]),
        "User": job["user"],
    }


def expected_worker(host):
    resources = dict(r.split("=", 1) for r in host["resources"].split(",") if "=" in r)
    slots = resources.get("host.processors", "0/0")
    used, total = (int(n) for n in slots.split("/"))
    state = host["state"]
    if state == "active":
        # An active worker is told by its slots, as the program tells it.
        state = "locked" if total == 0 else "idle" if used == 0 else "running"
    # The Slots column shows the cores when the worker tells them.
    return {"State": state, "Slots": resources.get("host.cores", slots)}


# Level rows are titled by the level's value, perhaps followed by a count.
def level_value(label):
    return re.sub(r"\s*\(\d+\)\s*$", "", label)


shown_jobs = find_list("Jobs")
if shown_jobs is None:
    bad("no job list titled Jobs among %r" % [s["title"] for s in dump.get("lists", [])])
else:
    headers = shown_jobs["headers"]
    at = {h: i for i, h in enumerate(headers)}
    seen = {}
    labels = {}  # the level rows above the row, by depth
    owner_depth = shown_jobs["levels"].index("User") if "User" in shown_jobs["levels"] else -1
    owner = None
    order = []  # (group, priority, id) in the order shown
    sort_column = shown_jobs["sortColumn"]
    descending = shown_jobs["sortOrder"] == 1
    for row in shown_jobs["rows"]:
        cells = row["cells"]
        ident = cells[at["ID"]]
        if row["depth"] < len(shown_jobs["levels"]) and not ident.isdigit():
            labels[row["depth"]] = level_value(cells[0])
            continue
        owner = labels.get(owner_depth)
        if not ident.isdigit():
            bad("a row without a job: %r" % cells)
            continue
        job_id = int(ident)
        if job_id in seen:
            bad("job %d shown twice" % job_id)
            continue
        seen[job_id] = cells
        order.append((owner, cells[at["Priority"]], job_id))
        job = jobs.get(job_id)
        if job is None:
            bad("job %d shown, the farm has none such" % job_id)
            continue
        if job["priority"] <= min_priority:
            bad("job %d shown with priority %s, the farm's %d does not pass the filter"
                % (job_id, cells[at["Priority"]], job["priority"]))
        for column, value in expected_job(job).items():
            if cells[at[column]] != value:
                bad("job %d %s shows %r, the farm %r" % (job_id, column, cells[at[column]], value))
        if owner is not None and owner != job["user"]:
            bad("job %d under the level row %r, its owner is %r" % (job_id, owner, job["user"]))
    for job_id, job in jobs.items():
        if job["priority"] > min_priority and job_id not in seen:
            bad("job %d (priority %d, %s) missing" % (job_id, job["priority"], job["status"]))
    if headers[sort_column] == "Priority" if 0 <= sort_column < len(headers) else False:
        for (g1, p1, i1), (g2, p2, i2) in zip(order, order[1:]):
            if g1 != g2 or not (p1.isdigit() and p2.isdigit()):
                continue
            a, b = int(p1), int(p2)
            if (a < b) if descending else (a > b):
                bad("job %d (priority %d) above job %d (priority %d)" % (i1, a, i2, b))

shown_workers = find_list("Workers")
shown_worker_count = 0
if shown_workers is None:
    bad("no worker list titled Workers among %r" % [s["title"] for s in dump.get("lists", [])])
else:
    at = {h: i for i, h in enumerate(shown_workers["headers"])}
    seen = set()
    for row in shown_workers["rows"]:
        if row["children"] > 0:
            continue
        name = row["cells"][at["Name"]]
        if name in seen:
            bad("worker %s shown twice" % name)
        seen.add(name)
        host = hosts.get(name)
        if host is None:
            bad("worker %s shown, the farm has none such" % name)
            continue
        for column, value in expected_worker(host).items():
            if row["cells"][at[column]] != value:
                bad("worker %s %s shows %r, the farm %r" % (name, column, row["cells"][at[column]], value))
    shown_worker_count = len(seen)
    for name in hosts:
        if name not in seen:
            bad("worker %s missing" % name)

print(json.dumps({
    "jobs": len(jobs),
    "shown_jobs": len(shown_jobs["rows"]) if shown_jobs else 0,
    "workers": len(hosts),
    "shown_workers": shown_worker_count,
    "mismatches": mismatches,
    "more": more[0],
}))
