# A dock with the farm at a glance: jobs by status and workers by state,
# read from the supervisor whenever the selected job changes and, while the
# dock is shown, each time the job list is brought up to date with a farm
# that changed (its poll once a minute after the change feed or the poll
# brought a change, a reload after the supervisor came back): a farm that
# holds still is not read again.
#
# The farm is read off the GUI thread (vornui.panel.read): a supervisor that
# does not answer never holds the window. While it reads, the panel shows
# the counts it had and says so; when the farm fails, its reason is shown
# and the counts stay, marked as old.
import time

from PythonQt import QtCore, QtGui
import shiboken2

# What the panel last read; kept across builds (this file is evaluated
# again at each one, in the same context).
try:
    _summary
except NameError:
    _summary = {'rows': None, 'when': None}


def _counts(records, key):
    counts = {}
    for record in records:
        counts[record[key]] = counts.get(record[key], 0) + 1
    return sorted(counts.items())


def _read_farm():
    # On a background thread: no widget here.
    import vn
    # Only what it counts: a big farm's whole records are far more than one
    # reply may carry.
    jobs = vn.jobinfo(fields=['status'])
    hosts = vn.hostinfo(fields=['state'])
    rows = [['Jobs', len(jobs)]] + [['  ' + s, n] for s, n in _counts(jobs, 'status')]
    rows += [['Workers', len(hosts)]] + [['  ' + s, n] for s, n in _counts(hosts, 'state')]
    return rows


# Rows the table shows without its scroll bar; a farm with more states
# scrolls.
_ROWS_SHOWN = 12


def _fill(table, rows):
    table.setRowCount(len(rows))
    for row, (label, count) in enumerate(rows):
        table.setItem(row, 0, QtGui.QTableWidgetItem(label))
        table.setItem(row, 1, QtGui.QTableWidgetItem(str(count)))
    # Tall enough for the counts: in a short dock only the first row showed.
    shown = max(1, min(len(rows), _ROWS_SHOWN))
    table.setMinimumHeight(table.horizontalHeader().sizeHint().height() +
                           shown * table.verticalHeader().defaultSectionSize() +
                           2 * table.frameWidth())


def _old_counts_note():
    if _summary['rows'] is None:
        return ''
    return '\nThe counts below are from %s.' % _summary['when']


class UserUIPlugin(object):
    name = 'Farm Summary'
    type = 'panel'
    context = 'panel'
    update_on_job_change = True
    update_on_farm_change = True

    def build_layout(self):
        layout = QtGui.QVBoxLayout()
        state = QtGui.QLabel('Reading the farm...' + _old_counts_note())
        state.setObjectName('farmSummaryState')
        # The farm's reason is shown as written, never as rich text.
        state.setTextFormat(QtCore.Qt.PlainText)
        state.setWordWrap(True)
        # The text's own height; the rest of the dock is the table's.
        state.setSizePolicy(QtGui.QSizePolicy.Preferred, QtGui.QSizePolicy.Maximum)
        table = QtGui.QTableWidget()
        table.setObjectName('farmSummaryCounts')
        table.setColumnCount(2)
        table.setHorizontalHeaderLabels(['', 'Count'])
        table.verticalHeader().setVisible(False)
        table.horizontalHeader().setStretchLastSection(True)
        _fill(table, _summary['rows'] or [])
        layout.addWidget(state)
        layout.addWidget(table, 1)

        def shown(rows, error):
            # A later build replaced these widgets: its own read shows there.
            if not (shiboken2.isValid(state) and shiboken2.isValid(table)):
                return
            if error:
                state.setText('The supervisor did not answer: %s%s' % (error, _old_counts_note()))
                table.setEnabled(False)
                return
            _summary['rows'] = rows
            # The time as the lists show a time of today: 05:33:21 pm.
            now = time.localtime()
            _summary['when'] = time.strftime('%I:%M:%S ', now) + ('am' if now.tm_hour < 12 else 'pm')
            _fill(table, rows)
            table.setEnabled(True)
            state.setText('As of %s' % _summary['when'])

        vornui.panel.read(_read_farm, shown)
        return layout
