# Keeps the job of each selected instance off the worker the instance ran on.


def _names(text):
    return [n for n in (text or '').split(',') if n]


class UserUIPlugin(object):
    name = 'Omit this worker from the job'
    type = 'menu'
    context = 'instance'
    permission = 'modify'

    def run(self, instances, user_response=True):
        import vn
        byJob = {}
        for instance in instances:
            host = instance.host
            job = instance.get('pid')
            if host and job is not None:
                byJob.setdefault(int(job), []).append(host)
        for jobId, hosts in sorted(byJob.items()):
            job = vn.jobinfo(id=jobId)[0]
            omitted = _names(job['omithosts'])
            omitted += [h for h in hosts if h not in omitted]
            vn.modify({'omithosts': ','.join(omitted)}, jobId)
        return {'refresh.jobs': True}
