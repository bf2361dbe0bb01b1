"""Helpers of the farm installation that the program's administration panel
calls: whether the farm's services and the worker's desktop start-up item
start on their own.

This installation keeps the wishes in this module only: it never changes the
machine's service manager or the user's desktop session, so that a program
run against the simulated farm (or a test) can toggle them freely. The
answers say what was asked for, and `autostart()` reads them back.
"""

SERVICES = ('supervisor', 'worker')
STARTUP_ITEMS = ('worker',)

_services = {}
_startup_items = {}


def _checked(name, allowed, what):
    if name not in allowed:
        raise ValueError('unknown %s %r (known: %s)' % (what, name, ', '.join(allowed)))
    return name


def serviceAutostart(service, enabled):
    """Makes the farm service ('supervisor' or 'worker') start with the
    machine, or not. Returns the state asked for."""
    _services[_checked(service, SERVICES, 'service')] = bool(enabled)
    return bool(enabled)


def startupItemAutostart(item, enabled):
    """Makes the desktop start-up item ('worker') start with the user's
    session, or not. Returns the state asked for."""
    _startup_items[_checked(item, STARTUP_ITEMS, 'start-up item')] = bool(enabled)
    return bool(enabled)


def autostart():
    """What has been asked for so far: {'services': {...}, 'startup_items': {...}}."""
    return {'services': dict(_services), 'startup_items': dict(_startup_items)}
