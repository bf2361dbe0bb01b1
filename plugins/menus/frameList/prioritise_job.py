# Gives the job of the selected frames the top priority, so that they render next.

# The farm renders lower priorities first; this one is ahead of the farm's
# usual jobs.
_FIRST = 1000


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
        # A job already ahead of _FIRST keeps its place: set to _FIRST, a
        # job at 5 went behind every job from 6 to 999.
        later = [int(j['id']) for j in vn.jobinfo(id=ids, fields=['priority'])
                 if int(j['priority']) > _FIRST] if ids else []
        if later:
            vn.modify({'priority': _FIRST}, later)
        return {'refresh.jobs': True}
