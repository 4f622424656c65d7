#!/usr/bin/env python3
"""Stand-in for the cloud object store, for tests: 127.0.0.1 (and the same port on 127.0.0.2, a
redirect target), port chosen by the system and printed as the first line ("PORT <n>"); the
server ends when its standard input closes.

Store (JSON over POST, session in the "Enginio-Session" header, backend in "Enginio-Backend-Id"):
  /v1/auth/login                  {username, password} -> {enginio_data: {user, usergroups}, token}
  /v1/objects/{query,create,update,remove}
  /v1/usergroups/query            {query: {name}}
  /v1/usergroupmembers/create     {id: group id, member: {id, objectType}}  (400 for a member)
Account service (form-urlencoded POST):
  /users/auth      username, password, auth_token -> {success: {username, pretty_username}} or
                   {errors: [{reason: NotFound|PasswordWrong|ParamsMissing, link_uri}]}
Control (tests only):
  /control/seed    {users: [{username, password, id?, groups?: [names]}], groups: [{name, id?}],
                    accounts: [{user, password, username, pretty?}], accountToken: text,
                    objects: [record with objectType and creator id as "creatorId"]}
  /control/script  {path, status?, body?, headers?, delay?, hang?, times?}: the next calls of a path
                   answer so
  /control/cap     {cap: n or null}: queries return at most n records (total stays the full count)
  /control/log     -> {requests: [{method, path, headers, body, host}]}
  /control/objects -> {objects: [...]}
  /control/reset
"""
import http.server
import json
import secrets
import sys
import threading
import urllib.parse
import time

LOCK = threading.Lock()
STATE = {}


def reset():
    STATE.clear()
    STATE.update(users={}, groups={}, objects=[], sessions={}, scripts=[], cap=None, log=[], members={},
                 accounts={}, account_token=None)


reset()


def new_id():
    return secrets.token_hex(12)


def field(record, path):
    value = record
    for part in path.split('.'):
        if not isinstance(value, dict) or part not in value:
            return None
        value = value[part]
    return value


def matches(record, cond, outer_id=None):
    for key, want in (cond or {}).items():
        if key == '$.id':
            # {"$.id": "preset.id"}: the named field equals the outer record's id.
            if field(record, want) != outer_id:
                return False
            continue
        path = key[1:] if key.startswith('$') else key
        if want == '$.id':
            want = outer_id
        have = field(record, path)
        if isinstance(want, dict) and '$in' in want:
            if have not in want['$in']:
                return False
        elif have != want:
            return False
    return True


def run_query(q, outer_id=None):
    kind = q.get('objectType')
    found = [o for o in STATE['objects']
             if (kind is None or o.get('objectType') == kind) and matches(o, q.get('query'), outer_id)]
    return found


def complete(record, include):
    out = dict(record)
    for name, sub in (include or {}).items():
        if not isinstance(sub, dict):
            continue
        found = run_query(sub, record.get('id'))
        out[name] = len(found) if sub.get('result') == 'count' else [dict(f) for f in found]
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def reply(self, status, body, raw=None, headers=None):
        data = raw if raw is not None else json.dumps(body).encode()
        self.send_response(status)
        self.send_header('Content-Type', 'text/html' if raw is not None and data.startswith(b'<') else 'application/json')
        self.send_header('Content-Length', str(len(data)))
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        with LOCK:
            if self.server.server_address[0] != '127.0.0.1':
                STATE['log'].append({'method': 'GET', 'path': self.path.split('?')[0],
                                     'headers': dict(self.headers.items()), 'body': '',
                                     'host': self.server.server_address[0]})
            if self.path == '/control/log':
                return self.reply(200, {'requests': STATE['log']})
            if self.path == '/control/objects':
                return self.reply(200, {'objects': STATE['objects']})
        title = {'/account': 'Account', '/exchange': 'Preset exchange'}.get(self.path.split('?')[0])
        if title is None:
            return self.reply(404, {'message': 'no such page'})
        page = '<html><head><title>%s</title></head><body><h1>%s</h1><a href="/exchange">Exchange</a>' \
               '<a href="mailto:help@example.org">Mail</a></body></html>' % (title, title)
        return self.reply(200, None, page.encode())

    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        raw = self.rfile.read(length)
        path = self.path.split('?')[0]
        if path == '/users/auth':
            form = urllib.parse.parse_qs(raw.decode('utf-8', 'replace'))
            body = {k: v[0] for k, v in form.items()}
        else:
            try:
                body = json.loads(raw or b'{}')
            except ValueError:
                body = None
        with LOCK:
            if path.startswith('/control/'):
                return self.control(path, body or {})
            STATE['log'].append({'method': 'POST', 'path': path, 'headers': dict(self.headers.items()),
                                 'body': raw.decode('utf-8', 'replace'), 'host': self.server.server_address[0]})
            script = None
            for s in STATE['scripts']:
                if s['path'] == path and s.get('times', 1) > 0:
                    s['times'] = s.get('times', 1) - 1
                    script = s
                    break
        if script:
            if script.get('hang'):
                time.sleep(3600)
            if script.get('delay'):
                time.sleep(script['delay'] / 1000.0)
            if 'status' in script:
                body_text = script.get('body')
                headers = script.get('headers')
                if isinstance(body_text, str):
                    return self.reply(script['status'], None, body_text.encode(), headers)
                return self.reply(script['status'], body_text if body_text is not None else {}, None, headers)
        if body is None or not isinstance(body, dict):
            return self.reply(400, {'message': 'bad json'})
        with LOCK:
            return self.store(path, body)

    def control(self, path, body):
        if path == '/control/reset':
            reset()
        elif path == '/control/seed':
            for g in body.get('groups', []):
                gid = g.get('id') or new_id()
                STATE['groups'][gid] = {'id': gid, 'name': g['name']}
            for u in body.get('users', []):
                uid = u.get('id') or new_id()
                STATE['users'][u['username']] = {'id': uid, 'password': u['password'], 'username': u['username']}
                for name in u.get('groups', []):
                    for gid, g in STATE['groups'].items():
                        if g['name'] == name:
                            STATE['members'].setdefault(gid, set()).add(uid)
            for a in body.get('accounts', []):
                STATE['accounts'][a['user']] = a
            if 'accountToken' in body:
                STATE['account_token'] = body['accountToken']
            for o in body.get('objects', []):
                o = dict(o)
                o.setdefault('id', new_id())
                if 'creatorId' in o:
                    o['creator'] = {'id': o.pop('creatorId'), 'objectType': 'users'}
                STATE['objects'].append(o)
        elif path == '/control/script':
            STATE['scripts'].append(body)
        elif path == '/control/cap':
            STATE['cap'] = body.get('cap')
        else:
            return self.reply(404, {'message': 'no such control'})
        return self.reply(200, {'users': {k: v['id'] for k, v in STATE['users'].items()},
                                'groups': {g['name']: gid for gid, g in STATE['groups'].items()}})

    def session_user(self):
        return STATE['sessions'].get(self.headers.get('Enginio-Session', ''))

    def store(self, path, body):
        if path == '/users/auth':
            user, password, token = body.get('username'), body.get('password'), body.get('auth_token')
            if not user or not password or not token or (STATE['account_token'] and token != STATE['account_token']):
                return self.reply(200, {'errors': [{'reason': 'ParamsMissing'}]})
            a = STATE['accounts'].get(user)
            if a is None:
                return self.reply(200, {'errors': [{'reason': 'NotFound', 'link_uri': '/account/register'}]})
            if a['password'] != password:
                return self.reply(200, {'errors': [{'reason': 'PasswordWrong', 'link_uri': '/account/reset'}]})
            return self.reply(200, {'success': {'username': a['username'], 'pretty_username': a.get('pretty', user)}})
        if path == '/v1/auth/login':
            u = STATE['users'].get(body.get('username'))
            if not u or u['password'] != body.get('password'):
                return self.reply(401, {'message': 'wrong user name or password'})
            token = secrets.token_hex(16)
            STATE['sessions'][token] = u['id']
            groups = [{'id': gid, 'name': STATE['groups'][gid]['name']}
                      for gid, members in STATE['members'].items() if u['id'] in members]
            return self.reply(200, {'enginio_data': {'user': {'id': u['id'], 'username': u['username']},
                                                     'usergroups': groups}, 'token': token})
        uid = self.session_user()
        if uid is None:
            return self.reply(401, {'message': 'not logged in'})
        if path == '/v1/objects/query':
            found = run_query(body)
            total = len(found)
            limit = body.get('limit')
            if isinstance(limit, int):
                found = found[:limit]
            if STATE['cap'] is not None:
                found = found[:STATE['cap']]
            results = [complete(o, body.get('include')) for o in found]
            return self.reply(200, {'results': results, 'total': total})
        if path == '/v1/objects/create':
            o = dict(body)
            o['id'] = new_id()
            o['creator'] = {'id': uid, 'objectType': 'users'}
            STATE['objects'].append(o)
            return self.reply(200, o)
        if path in ('/v1/objects/update', '/v1/objects/remove'):
            for i, o in enumerate(STATE['objects']):
                if o.get('id') == body.get('id') and o.get('objectType') == body.get('objectType'):
                    if path.endswith('remove'):
                        del STATE['objects'][i]
                        return self.reply(200, {'id': o['id']})
                    o.update({k: v for k, v in body.items() if k not in ('id', 'creator')})
                    return self.reply(200, o)
            return self.reply(404, {'message': 'no such object'})
        if path == '/v1/usergroups/query':
            name = (body.get('query') or {}).get('name')
            results = [g for g in STATE['groups'].values() if name is None or g['name'] == name]
            return self.reply(200, {'results': results, 'total': len(results)})
        if path == '/v1/usergroupmembers/create':
            gid = body.get('id')
            member = (body.get('member') or {}).get('id')
            if gid not in STATE['groups'] or not member:
                return self.reply(404, {'message': 'no such group'})
            members = STATE['members'].setdefault(gid, set())
            if member in members:
                return self.reply(400, {'message': 'already a member'})
            members.add(member)
            return self.reply(200, {'id': gid, 'member': body.get('member')})
        return self.reply(404, {'message': 'no such operation'})


def main():
    # The same port on 127.0.0.2 too, where requests are only recorded (with their host): a
    # redirect target no client may follow to.
    for _ in range(50):
        server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        try:
            witness = http.server.ThreadingHTTPServer(('127.0.0.2', server.server_address[1]), Handler)
            break
        except OSError:
            server.server_close()
    else:
        sys.exit('no port free on both 127.0.0.1 and 127.0.0.2')
    for s in (server, witness):
        s.daemon_threads = True
        threading.Thread(target=s.serve_forever, daemon=True).start()
    print('PORT %d' % server.server_address[1], flush=True)
    sys.stdin.read()  # until the test closes our input
    server.shutdown()
    witness.shutdown()


if __name__ == '__main__':
    main()
