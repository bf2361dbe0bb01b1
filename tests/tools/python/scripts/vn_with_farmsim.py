"""The farm's Python module under the system's own interpreter, against the
simulated farm program on free loopback ports.

    vn_with_farmsim.py <farmsim program> <folder holding the vn module>

Starts the farm (bounded: --run-for), waits for its ports file, checks that
jobinfo, modify and submit talk to it (also from several threads at once)
and that a stopped farm gives a vn.VnError at once, and stops the farm it
started.
"""
import os
import subprocess
import sys
import tempfile
import threading
import time


def main(farmsim, module_dir):
    with tempfile.TemporaryDirectory() as folder:
        # No user file is read: the client's per-user settings live in HOME.
        os.environ['HOME'] = folder
        ports_file = os.path.join(folder, 'ports')
        farm = subprocess.Popen([farmsim, '--proxy-port', '-1', '--supervisor-port', '0',
                                 '--worker-port', '0',
                                 '--sub-port', '-1', '--jobs', '4', '--run-for', '60',
                                 '--ports-file', ports_file],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            ports = {}
            # Bounded (30 s): an instrumented farm starts slowly.
            for _ in range(1200):
                if os.path.exists(ports_file):
                    with open(ports_file) as f:
                        ports = dict(line.strip().split('=', 1) for line in f if '=' in line)
                    if 'supervisor' in ports:
                        break
                time.sleep(0.025)
            assert 'supervisor' in ports, 'the farm wrote no ports'
            conf = os.path.join(folder, 'vn.conf')
            with open(conf, 'w') as f:
                f.write('supervisor_port = %s\nworker_port = %s\nclient_logpath = %s/nologs\n'
                        % (ports['supervisor'], ports['worker'], folder))

            sys.path.insert(0, module_dir)
            import vn
            vn.setconfig(conf)
            vn.settempdir(folder)
            vn.setsupervisor('127.0.0.1')
            vn.settimeout(2000)

            jobs = vn.jobinfo()
            assert len(jobs) == 4, jobs
            assert all(isinstance(j, dict) and 'id' in j for j in jobs)
            created = vn.submit({'name': 'from python3', 'priority': 20,
                                 'agenda': vn.genframes('1-3')})
            assert len(created) == 1 and created[0]['id'] not in [j['id'] for j in jobs]
            new_id = created[0]['id']
            assert vn.modify({'priority': 21}, new_id) == [new_id]
            again = vn.jobinfo(id=new_id, agenda=True)[0]
            assert again['priority'] == 21 and again['name'] == 'from python3'
            assert [w['name'] for w in again.agenda()] == ['1', '2', '3']

            # Calls let go of the interpreter while they wait for the farm.
            counts = []

            def ask():
                for _ in range(3):
                    counts.append(len(vn.jobinfo(id=[j['id'] for j in jobs])))

            threads = [threading.Thread(target=ask) for _ in range(4)]
            for t in threads:
                t.start()
            for t in threads:
                t.join(60)
            assert not any(t.is_alive() for t in threads)
            assert counts == [4] * 12, counts
        finally:
            farm.terminate()
            farm.wait(timeout=10)

        vn.settimeout(300)
        started = time.time()
        try:
            vn.jobinfo()
        except vn.VnError as e:
            assert 'unable to con' in str(e), str(e)
        else:
            raise AssertionError('a stopped farm answered')
        assert time.time() - started < 5
    print('vn with farmsim: all checks passed')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
