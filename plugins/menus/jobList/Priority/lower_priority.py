# Lowers the priority of the selected jobs on the farm: the farm renders
# lower priorities first, so each job's number goes up by 10.


class UserUIPlugin(object):
    name = 'Lower priority'
    type = 'menu'
    context = 'job'
    group = 'Priority'
    permission = 'modify'
    # Reads the selection and talks to the farm on a pool thread: the
    # window stays live however many jobs are selected.
    run_in_background = True

    def run(self, jobs, user_response=True):
        import vn
        # One farm call per new priority, for all the jobs that get it.
        byPriority = {}
        for job in jobs:
            byPriority.setdefault(int(job['priority']) + 10, []).append(job.id)
        for priority, ids in sorted(byPriority.items()):
            vn.modify({'priority': priority}, ids)
        return {}
