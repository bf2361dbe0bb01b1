# A job that runs one command per frame (or per run of frames) of a range:
# QB_FRAME_NUMBER in the command stands for the frame. The range, its order
# and its batching are on the page "Vorn Basics".

command_template = '%(Command)s'

_batch = SubmissionType('Command-line (batch)', prototype='cmdrange', type='cmdrange',
                        has_range=True, can_batch=True, group='Command line')
_page = _batch.add_page(SubmissionPage('Command'))
_page.add(SubmissionField('Command', {
    'type': 'string', 'required': True, 'destination': 'package.cmdline',
    'tooltip': 'The command run for every frame; QB_FRAME_NUMBER is the frame'}))
_page.add(SubmissionField('Working Directory', {
    'type': 'string', 'destination': 'package.cwd',
    'tooltip': 'The folder the command starts in'}))

submission_types[_batch.name] = _batch
