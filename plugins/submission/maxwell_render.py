# A render of one of the render engine's scene files (.mxs): the scene, the
# camera (the scene's own cameras, read through the engine's SDK when the
# scene is chosen), the output image, and the frames on the page
# "Vorn Basics". The worker runs the engine's command-line renderer.

import PythonQt

# The worker runs the command line through its shell. The scene, camera
# and output are quoted fields: each stands as one word of that shell, so a
# blank, quote, $, ` or ; of a path reaches the renderer as itself.
command_template = 'maxwell -mxs:%(Scene)s %(argv)s'


def _read_scene():
    """Offers the chosen scene's cameras and, while no output is set, the
    output image the scene names."""
    scene = view.field('Render', 'Scene')
    if scene is None:
        return
    path = scene.value()
    if not path:
        return
    package = PythonQt.zav.Package()
    cameras = package.getMaxwellCameraNames(path)
    view.field('Render', 'Camera').configure('items', cameras)
    if cameras:
        view.setField('Render', 'Camera', cameras[0])
    output = view.field('Render', 'Output')
    if output is not None and not output.value():
        options = package.getMaxwellRenderOptions(path)
        view.setField('Render', 'Output', options.get('outputImagePath', ''))


_maxwell = SubmissionType('Maxwell Render', prototype='maxwell', type='maxwell',
                          has_range=True, can_batch=True, thread_control='true',
                          group='Renders')
_page = _maxwell.add_page(SubmissionPage('Render'))
_page.add(SubmissionField('Scene', {
    'type': 'filename', 'required': True, 'destination': 'package.scene',
    'suppress_path_conversion': True, 'quote': True, 'on_change': _read_scene,
    'tooltip': 'The scene file (.mxs) to render'}))
_page.add(SubmissionField('Camera', {
    'type': 'combo', 'items': [], 'arg': '-camera:', 'arg_value_separator': '', 'quote': True,
    'destination': 'package.camera', 'tooltip': "One of the scene's cameras"}))
_page.add(SubmissionField('Output', {
    'type': 'string', 'arg': '-o:', 'arg_value_separator': '', 'quote': True,
    'destination': 'package.output', 'tooltip': 'The image the render writes'}))
_page.add(SubmissionField('Sampling Level', {
    'type': 'float', 'min': 0.0, 'max': 30.0, 'default': 12.0, 'arg': '-sl:',
    'arg_value_separator': '', 'destination': 'package.sampling'}))

submission_types[_maxwell.name] = _maxwell
