# The farm's submission support, evaluated into every submission plug-in's
# context before the plug-in's own file (and into the program's main
# context): the classes submission files describe their types with, the
# shared type "Vorn Basics" whose pages every submission form shows first,
# and cleanJob, which readies a job dictionary for vn.submit.
#
# A submission file adds its own entry next to "Vorn Basics":
#
#     mytype = SubmissionType('My Render', prototype='cmdline', has_range=True)
#     page = mytype.add_page(SubmissionPage('Render'))
#     page.add(SubmissionField('Scene', {'type': 'filename', 'destination': 'package.scene'}))
#     submission_types[mytype.name] = mytype


class SubmissionField(object):
    """One argument of a page: its name (shown and its key within the page),
    the key of its stored default, and its definition dictionary."""

    def __init__(self, name, args=None, key=None):
        self.name = name
        self.key = key if key else name
        self.args = dict(args or {})

    def __repr__(self):
        return 'SubmissionField(%r)' % (self.name,)


class SubmissionPage(object):
    """A page of a submission form: its fields in display order. One field
    name may carry several definitions."""

    def __init__(self, name, fields=None):
        self.name = name
        self.fields = {}
        self._order = []
        for field in fields or []:
            self.add(field)

    def add(self, field):
        if field.name not in self.fields:
            self.fields[field.name] = []
            self._order.append(field.name)
        self.fields[field.name].append(field)
        return field

    def field_names(self):
        return list(self._order)

    def __repr__(self):
        return 'SubmissionPage(%r)' % (self.name,)


class SubmissionType(object):
    """A kind of job the Submit menu offers: its attributes, callbacks and
    pages in order."""

    def __init__(self, name, prototype='cmdline', type=None, pages=None, **attributes):
        self.name = name
        self.prototype = prototype
        self.type = type if type is not None else name
        self.has_range = False
        self.can_batch = False
        self.can_chunk = False
        self.can_pad_frames = False
        self.thread_control = ''
        self.group = ''
        self.callbacks = {}
        self.pages = {}
        self._order = []
        for page in pages or []:
            self.add_page(page)
        for key, value in attributes.items():
            setattr(self, key, value)

    def add_page(self, page):
        if page.name not in self.pages:
            self._order.append(page.name)
        self.pages[page.name] = page
        return page

    def page_names(self):
        return list(self._order)

    def __repr__(self):
        return 'SubmissionType(%r)' % (self.name,)


def _vorn_basics():
    """The pages every submission form shows first. The names of the job
    fields are the labels job modification knows them by."""
    basics = SubmissionType('Vorn Basics', prototype='', type='')
    page = basics.add_page(SubmissionPage('Vorn Basics'))
    page.add(SubmissionField('Job Name', {
        'type': 'string', 'destination': 'name', 'tooltip': 'Name of the job on the farm'}))
    page.add(SubmissionField('Priority', {
        'type': 'int', 'min': 0, 'max': 99999, 'default': 9999, 'destination': 'priority'}))
    page.add(SubmissionField('Farm Concurrency CPUs', {
        'type': 'int', 'min': 1, 'max': 100000, 'default': 1, 'destination': 'cpus'}))
    page.add(SubmissionField('Farm Concurrency Max', {
        'type': 'int', 'min': -1, 'max': 100000, 'default': -1, 'destination': 'max_cpus'}))
    page.add(SubmissionField('Range', {
        'type': 'string', 'default': '1-10', 'destination': 'range', 'required': True}))
    page.add(SubmissionField('Range Execution Order', {
        'type': 'combo', 'items': ['Ascending', 'Descending', 'Binary Sort'],
        'default': 'Ascending', 'destination': 'None'}))
    page.add(SubmissionField('Range Execution Size', {
        'type': 'int', 'min': 1, 'max': 100000, 'default': 1, 'destination': 'None'}))
    page.add(SubmissionField('Range Execution Mode', {
        'type': 'combo', 'items': ['Batch', 'Partitions'], 'default': 'Batch',
        'destination': 'None'}))
    page.add(SubmissionField('Frame Padding', {
        'type': 'int', 'min': 1, 'max': 10, 'default': 1, 'destination': 'package.padding'}))
    page.add(SubmissionField('Threads per instance', {
        'type': 'int', 'min': 1, 'max': 1024, 'default': 1, 'destination': 'package.threads'}))
    page.add(SubmissionField('Instances use all cores', {
        'type': 'bool', 'default': False, 'destination': 'package.all_cores'}))
    control = basics.add_page(SubmissionPage('Job Control'))
    control.add(SubmissionField('Retries', {
        'type': 'int', 'min': 0, 'max': 1000, 'default': 3, 'destination': 'retrywork'}))
    control.add(SubmissionField('Retry Delay', {
        'type': 'int', 'min': 0, 'max': 86400, 'default': 5, 'destination': 'retrywork_delay'}))
    control.add(SubmissionField('Instance Timeout', {
        'type': 'int', 'min': 0, 'max': 864000, 'default': 0, 'destination': 'timeout'}))
    control.add(SubmissionField('Hosts', {'type': 'string', 'destination': 'hosts'}))
    control.add(SubmissionField('Groups', {'type': 'string', 'destination': 'groups'}))
    control.add(SubmissionField('Omit Hosts', {'type': 'string', 'destination': 'omithosts'}))
    control.add(SubmissionField('Omit Groups', {'type': 'string', 'destination': 'omitgroups'}))
    control.add(SubmissionField('Requirements', {'type': 'string', 'destination': 'requirements'}))
    control.add(SubmissionField('Restrictions', {'type': 'string', 'destination': 'restrictions'}))
    control.add(SubmissionField('Job Pre-flight', {'type': 'string', 'destination': 'preflights'}))
    control.add(SubmissionField('Job Post-flight', {'type': 'string', 'destination': 'postflights'}))
    production = basics.add_page(SubmissionPage('Production'))
    production.add(SubmissionField('Show', {'type': 'string', 'destination': 'prod_show'}))
    production.add(SubmissionField('Sequence', {'type': 'string', 'destination': 'prod_seq'}))
    production.add(SubmissionField('Shot', {'type': 'string', 'destination': 'prod_shot'}))
    production.add(SubmissionField('Department', {'type': 'string', 'destination': 'prod_dept'}))
    production.add(SubmissionField('Account', {'type': 'string', 'destination': 'account'}))
    production.add(SubmissionField('Notes', {'type': 'string', 'destination': 'notes'}))
    delayed = basics.add_page(SubmissionPage('Delayed Start'))
    delayed.add(SubmissionField('Delay', {
        'type': 'bool', 'default': False, 'destination': 'None',
        'label': 'Start the job at the time below'}))
    delayed.add(SubmissionField('Start Time', {'type': 'datetime', 'destination': 'None'}))
    return basics


submission_types = {'Vorn Basics': _vorn_basics()}


def cleanJob(job):
    """The job dictionary as vn.submit takes it: entries without a value
    (None) dropped, keys as texts, the package a dictionary, the callbacks
    and the agenda lists, and the job's name without surrounding blanks.
    The dictionary given is not changed."""
    if not isinstance(job, dict):
        raise TypeError('cleanJob takes a job dictionary, not %r' % (job,))
    clean = {}
    for key, value in job.items():
        if value is not None:
            clean[str(key)] = value
    package = clean.get('package', {})
    if not isinstance(package, dict):
        raise TypeError("the job's package is a dictionary, not %r" % (package,))
    clean['package'] = dict((str(k), v) for k, v in package.items() if v is not None)
    for key in ('callbacks', 'agenda'):
        if key in clean and not isinstance(clean[key], list):
            clean[key] = list(clean[key])
    if isinstance(clean.get('name'), str):
        clean['name'] = clean['name'].strip()
    return clean
