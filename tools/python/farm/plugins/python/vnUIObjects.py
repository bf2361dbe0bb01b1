# The farm's wrappers of the records that menu plug-ins receive: the program's
# menu prologues make one VnUIJob per selected job, VnUIHost per worker,
# VnUIFrame per work item and VnUISubjob per instance, and pass the lists to
# the plug-in's run(). A wrapper reads like the record (wrapper['name'],
# 'name' in wrapper, wrapper.get(...)), names the common fields as
# attributes, and asks the farm again or changes the record through vn.


def _field(key):
    """An attribute that reads one field of the wrapped record."""
    return property(lambda self: self.record.get(key))


def _whole():
    """An attribute that gives the wrapped record itself."""
    return property(lambda self: self.record)


class _VnUIRecord(object):
    _kind = 'record'

    def __init__(self, record):
        if not isinstance(record, dict):
            raise TypeError('a %s wrapper takes the record dictionary, not %r'
                            % (self._kind, record))
        self.record = record

    def __getitem__(self, key):
        return self.record[key]

    def __contains__(self, key):
        return key in self.record

    def get(self, key, default=None):
        return self.record.get(key, default)

    def keys(self):
        return list(self.record.keys())

    def __eq__(self, other):
        return type(self) is type(other) and self.record == other.record

    def __ne__(self, other):
        return not self == other

    __hash__ = None


class VnUIJob(_VnUIRecord):
    """A selected job."""
    _kind = 'job'

    def __init__(self, job):
        _VnUIRecord.__init__(self, job)

    job = _whole()
    id = _field('id')
    name = _field('name')
    status = _field('status')
    user = _field('user')

    def refresh(self):
        """Reads the job from the farm again; raises vn.VnError when it is gone."""
        import vn
        jobs = vn.jobinfo(id=self.id)
        if not jobs:
            raise vn.VnError('job %s is no longer on the farm' % (self.id,))
        self.record = jobs[0]
        return self

    def modify(self, values):
        """Changes fields of the job on the farm; returns the ids changed."""
        import vn
        return vn.modify(values, self.id)

    def __repr__(self):
        return 'VnUIJob(%s %r)' % (self.id, self.name)


class VnUIHost(_VnUIRecord):
    """A selected worker."""
    _kind = 'host'

    def __init__(self, host):
        _VnUIRecord.__init__(self, host)

    host = _whole()
    name = _field('name')
    state = _field('state')

    def refresh(self):
        """Reads the worker from the farm again; raises vn.VnError when it is gone."""
        import vn
        hosts = vn.hostinfo(name=[self.name])
        if not hosts:
            raise vn.VnError('worker %r is no longer on the farm' % (self.name,))
        self.record = hosts[0]
        return self

    def __repr__(self):
        return 'VnUIHost(%r)' % (self.name,)


class VnUIFrame(_VnUIRecord):
    """A selected work item of a job's agenda."""
    _kind = 'frame'

    def __init__(self, frame):
        _VnUIRecord.__init__(self, frame)

    frame = _whole()
    name = _field('name')
    status = _field('status')

    def __repr__(self):
        return 'VnUIFrame(%r)' % (self.name,)


class VnUISubjob(_VnUIRecord):
    """A selected instance of a job."""
    _kind = 'subjob'

    def __init__(self, subjob):
        _VnUIRecord.__init__(self, subjob)

    subjob = _whole()
    id = _field('id')
    host = _field('host')
    status = _field('status')

    def __repr__(self):
        return 'VnUISubjob(%s on %r)' % (self.id, self.host)
