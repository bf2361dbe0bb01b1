# A job that runs one command on one worker: the command and the folder it
# starts in. The form's command line shows what the worker will run.
#
# The classes and submission_types come from the farm's submission support
# (plugins/python/vnSubmission.py), evaluated before this file.

command_template = '%(Command)s'

_single = SubmissionType('Command-line (single)', prototype='cmdline', type='cmdline',
                         has_range=False, group='Command line')
_page = _single.add_page(SubmissionPage('Command'))
_page.add(SubmissionField('Command', {
    'type': 'string', 'required': True, 'destination': 'package.cmdline',
    'tooltip': 'The command the worker runs'}))
_page.add(SubmissionField('Working Directory', {
    'type': 'string', 'destination': 'package.cwd',
    'tooltip': 'The folder the command starts in'}))

submission_types[_single.name] = _single
