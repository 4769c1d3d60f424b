# cmake --install puts the package where the system's Python finds it under the prefix.
import os
import subprocess
import sys

import pytest

PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
VERSION = f"{sys.version_info.major}.{sys.version_info.minor}"


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items() if not k.startswith("PYTHON")}
    env.update(extra)
    return env


@pytest.mark.parametrize("user_base, folder, path_needed", [
    (False, f"lib/python{VERSION}/dist-packages", True),
    # The user's base (~/.local) has a site folder the interpreter finds by itself.
    (True, f"lib/python{VERSION}/site-packages", False),
])
def test_installed_package_imports_from_its_prefix_with_no_build_tree(tmp_path, user_base, folder,
                                                                     path_needed):
    prefix = tmp_path / "prefix"
    env = clean_env(PYTHONUSERBASE=str(prefix)) if user_base else clean_env()
    subprocess.run(["cmake", "--install", os.environ["ZELVO_BUILD_DIR"], "--prefix", str(prefix)],
                   check=True, capture_output=True, env=env)
    package = prefix / folder / "zelvo"
    assert (package / "__init__.py").is_file()
    assert [p.name for p in package.glob("_zelvo*.so")]
    assert (package / "py.typed").is_file() and (package / "__init__.pyi").is_file()
    if path_needed:
        env["PYTHONPATH"] = str(prefix / folder)
    code = ("import importlib.metadata, zelvo; print(zelvo.__file__); "
            "print(len(zelvo.Model(zelvo.titles()[2]).run(0.01))); "
            "print(importlib.metadata.version('zelvo') == zelvo.__version__); "
            "print(bool(zelvo.Model('4-1 Digital PI Controller').description))")
    done = subprocess.run([PYTHON, "-c", code], capture_output=True, text=True, env=env,
                          cwd=tmp_path, check=True)
    assert done.stdout.splitlines() == [str(package / "__init__.py"), "21", "True", "True"]


def test_the_folders_chosen_for_usr_and_usr_local_are_on_the_systems_path():
    done = subprocess.run([PYTHON, "-c", "import sys; print('\\n'.join(sys.path))"],
                          capture_output=True, text=True, env=clean_env(), check=True)
    path = done.stdout.splitlines()
    assert "/usr/lib/python3/dist-packages" in path
    assert f"/usr/local/lib/python{VERSION}/dist-packages" in path
