"""Where `cmake --install` (and so the .deb, which installs under /usr) puts the module: where
Debian's python3 finds it."""
import os
import pathlib
import subprocess
import sys

import pytest

BUILD = pathlib.Path(os.environ.get("STEREOPROBE_BUILD", pathlib.Path(__file__).resolve().parents[2] / "build"))
CMAKE = os.environ.get("STEREOPROBE_CMAKE", "cmake")
VERSION = f"{sys.version_info.major}.{sys.version_info.minor}"


def installed(destdir, prefix):
    """The module's files as `cmake --install --prefix prefix` lays them out under destdir."""
    subprocess.run([CMAKE, "--install", BUILD, "--prefix", prefix, "--component", "python"], check=True,
                   capture_output=True, env={**os.environ, "DESTDIR": str(destdir)})
    return sorted(p.relative_to(destdir) for p in destdir.rglob("*") if p.is_file())


# Kept from the test's own environment: a build under the sanitizers preloads their runtimes into
# the interpreter, which a module built with them cannot be imported without.
KEPT = ["PATH", "LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS"]


def python_says(code, **environment):
    """What the interpreter prints, with only the given environment besides PATH (and the
    sanitizers' settings), from a folder of its own (`-c` puts the working folder first on the
    path)."""
    kept = {name: os.environ[name] for name in KEPT if name in os.environ}
    done = subprocess.run([sys.executable, "-c", code], check=True, capture_output=True, text=True,
                          env={**kept, **environment}, cwd="/")
    return done.stdout.strip()


@pytest.mark.parametrize("prefix", ["/usr", "/usr/local"])
def test_the_system_prefixes_put_it_on_pythons_own_path(tmp_path, prefix):
    files = installed(tmp_path, prefix)

    assert len(files) == 1 and files[0].name.startswith("stereoprobe.cpython-")
    folder = "/" + str(files[0].parent)
    assert folder in python_says("import site; print('\\n'.join(site.getsitepackages()))").splitlines()
    found = python_says("import stereoprobe; print(stereoprobe.__file__)", PYTHONPATH=str(tmp_path / folder[1:]))
    assert found == str(tmp_path / files[0])


def test_any_other_prefix_gets_the_layout_of_a_user_site(tmp_path):
    files = installed(tmp_path, "/home/someone/.local")

    site = pathlib.Path(f"home/someone/.local/lib/python{VERSION}/site-packages")
    assert len(files) == 1 and files[0].parent == site
    found = python_says("import stereoprobe; print(stereoprobe.__file__)",
                        PYTHONUSERBASE=str(tmp_path / "home/someone/.local"))
    assert found == str(tmp_path / files[0])
