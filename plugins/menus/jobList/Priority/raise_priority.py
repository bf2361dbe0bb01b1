# Raises the priority of the selected jobs by 10 on the farm.


class UserUIPlugin(object):
    name = 'Raise priority'
    type = 'menu'
    context = 'job'
    group = 'Priority'
    permission = 'modify'

    def run(self, jobs, user_response=True):
        import vn
        for job in jobs:
            vn.modify({'priority': int(job['priority']) + 10}, job.id)
        return {}
