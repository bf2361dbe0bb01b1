# Gives the job of the selected frames the top priority, so that they render next.


def _job_ids(frames):
    """The jobs of the frames: a work item's own job id once the farm has
    dispatched it, else the job the menu read the frames from (the name
    `job` that the frame menu's preparation leaves beside the plug-in)."""
    ids = set(int(f['pid']) for f in frames if int(f.get('pid', -1)) >= 0)
    if not ids and frames and isinstance(globals().get('job'), dict):
        ids.add(int(globals()['job']['id']))
    return sorted(ids)


class UserUIPlugin(object):
    name = 'Render these first'
    type = 'menu'
    context = 'frame'
    permission = 'modify'
    run_in_background = True

    def run(self, frames, user_response=True):
        import vn
        ids = _job_ids(frames)
        if ids:
            vn.modify({'priority': 1000}, ids)
        return {'refresh.jobs': True}
