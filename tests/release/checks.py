"""What every Python check here shares: a failed expectation, and running a
list of checks, each said to pass or fail on a line of its own."""


def need(condition, message):
    if not condition:
        raise AssertionError(message)


def run_checks(checks, run, errors):
    """Runs each (name, check) of `checks` through `run`, saying "ok" or
    "FAIL" and why for each; an exception of `errors` fails that check only.
    Returns the exit status: 1 when any failed."""
    failed = 0
    for name, check in checks:
        try:
            run(check)
            print(f'ok   {name}')
        except (AssertionError, KeyError, OSError, *errors) as err:
            failed += 1
            print(f'FAIL {name}: {err}')
    return 1 if failed else 0
