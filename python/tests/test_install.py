# cmake --install puts the package where the system's Python finds it under the prefix.
import os
import subprocess
import sys

PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
VERSION = f"{sys.version_info.major}.{sys.version_info.minor}"


def system_path(extra_env=None):
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env.update(extra_env or {})
    done = subprocess.run([PYTHON, "-c", "import sys; print('\\n'.join(sys.path))"],
                          capture_output=True, text=True, env=env, check=True)
    return done.stdout.splitlines()


def test_installed_package_imports_from_its_prefix_with_no_build_tree(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["ZELVO_BUILD_DIR"], "--prefix", str(prefix)],
                   check=True, capture_output=True)
    site = prefix / "lib" / f"python{VERSION}" / "dist-packages"
    package = site / "zelvo"
    assert (package / "__init__.py").is_file()
    assert [p.name for p in package.glob("_zelvo*.so")]
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(site)
    done = subprocess.run(
        [PYTHON, "-c", "import zelvo; print(zelvo.__file__); print(zelvo.Model(zelvo.titles()[2]).run(0.001).vF[-1])"],
        capture_output=True, text=True, env=env, cwd=tmp_path, check=True)
    where, value = done.stdout.splitlines()
    assert where == str(package / "__init__.py")
    assert float(value) != 0


def test_the_folders_chosen_for_usr_and_usr_local_are_on_the_systems_path():
    path = system_path()
    assert "/usr/lib/python3/dist-packages" in path
    assert f"/usr/local/lib/python{VERSION}/dist-packages" in path
