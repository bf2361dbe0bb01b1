# Keeps the current user's unfinished jobs off the selected workers: their
# names are added to each job's omitted hosts.
import getpass


def _names(text):
    return [n for n in (text or '').split(',') if n]


class UserUIPlugin(object):
    name = 'Omit from my jobs'
    type = 'menu'
    context = 'host'
    group = 'Jobs'
    run_in_background = True

    def askUser(self, hosts):
        return {'title': 'Omit workers',
                'text': 'Keep your unfinished jobs off %d worker(s)?' % len(hosts),
                'info_text': ', '.join(h.name for h in hosts),
                'buttons': ['yes', 'no']}

    def run(self, hosts, user_response=True):
        # run is called whatever the answer: No leaves the jobs as they are.
        if not user_response:
            return {}
        import vn
        me = getpass.getuser()
        names = [h.name for h in hosts]
        # Only the fields it reads: a big farm's whole records would not fit one reply.
        byWanted = {}
        for job in vn.jobinfo(fields=['user', 'status', 'omithosts']):
            if job['user'] != me or job['status'] in ('complete', 'killed', 'done'):
                continue
            omitted = _names(job['omithosts'])
            wanted = omitted + [n for n in names if n not in omitted]
            if wanted != omitted:
                byWanted.setdefault(','.join(wanted), []).append(job['id'])
        # One farm call per new list, for all the jobs that get it.
        changed = []
        for wanted, ids in sorted(byWanted.items()):
            changed += vn.modify({'omithosts': wanted}, ids)
        return {'changed': sorted(changed)}
