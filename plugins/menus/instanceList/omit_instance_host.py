# Keeps the job of each selected instance off the worker the instance ran on.


def _names(text):
    return [n for n in (text or '').split(',') if n]


class UserUIPlugin(object):
    name = 'Omit this worker from the job'
    type = 'menu'
    context = 'instance'
    permission = 'modify'
    run_in_background = True

    def run(self, instances, user_response=True):
        import vn
        byJob = {}
        for instance in instances:
            host = instance.host
            job = instance.get('pid')
            if host and job is not None:
                byJob.setdefault(int(job), []).append(host)
        if not byJob:
            return {}
        # One read of the jobs' omitted hosts, then one farm call per new
        # list for all the jobs that get it.
        byOmitted = {}
        for job in vn.jobinfo(id=sorted(byJob), fields=['omithosts']):
            omitted = _names(job['omithosts'])
            omitted += [h for h in byJob[int(job['id'])] if h not in omitted]
            byOmitted.setdefault(','.join(omitted), []).append(int(job['id']))
        for omitted, ids in sorted(byOmitted.items()):
            vn.modify({'omithosts': omitted}, ids)
        return {'refresh.jobs': True}
