# A dock with the farm at a glance: jobs by status and workers by state,
# read from the supervisor whenever the selected job changes and, while the
# dock is shown, each time the job list is brought up to date with the farm
# (its poll once a minute, a reload after the supervisor came back).
from PythonQt import QtGui


def _counts(records, key):
    counts = {}
    for record in records:
        counts[record[key]] = counts.get(record[key], 0) + 1
    return sorted(counts.items())


class UserUIPlugin(object):
    name = 'Farm Summary'
    type = 'panel'
    context = 'panel'
    update_on_job_change = True
    # Not rebuilt on every poll: its farm queries run on the GUI thread, so
    # a supervisor that stops answering would hold the window with them.
    update_on_farm_change = False

    def build_layout(self):
        import vn
        layout = QtGui.QVBoxLayout()
        try:
            # Only what it counts: a big farm's whole records are far more
            # than one reply may carry.
            jobs = vn.jobinfo(fields=['status'])
            hosts = vn.hostinfo(fields=['state'])
        except vn.VnError as e:
            layout.addWidget(QtGui.QLabel('The supervisor did not answer: %s' % e))
            return layout
        table = QtGui.QTableWidget()
        rows = [('Jobs', len(jobs))] + [('  ' + s, n) for s, n in _counts(jobs, 'status')]
        rows += [('Workers', len(hosts))] + [('  ' + s, n) for s, n in _counts(hosts, 'state')]
        table.setColumnCount(2)
        table.setRowCount(len(rows))
        table.setHorizontalHeaderLabels(['', 'Count'])
        for row, (label, count) in enumerate(rows):
            table.setItem(row, 0, QtGui.QTableWidgetItem(label))
            table.setItem(row, 1, QtGui.QTableWidgetItem(str(count)))
        table.verticalHeader().setVisible(False)
        table.horizontalHeader().setStretchLastSection(True)
        layout.addWidget(table)
        return layout
