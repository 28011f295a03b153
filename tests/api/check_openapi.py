#!/usr/bin/env python3
"""Checks docs/api.yaml: with openapi-spec-validator where it is installed, otherwise
(Debian has no package of it) the structure this document relies on: an OpenAPI 3 head,
operations with answers, and every $ref pointing at something that exists."""

import sys

import yaml


def refs(node):
    if isinstance(node, dict):
        for key, value in node.items():
            if key == "$ref" and isinstance(value, str):
                yield value
            else:
                yield from refs(value)
    elif isinstance(node, list):
        for value in node:
            yield from refs(value)


def resolve(document, ref):
    if not ref.startswith("#/"):
        return False
    node = document
    for part in ref[2:].split("/"):
        if not isinstance(node, dict) or part not in node:
            return False
        node = node[part]
    return True


def structural_problems(document):
    problems = []
    if not isinstance(document, dict):
        return ["the document is not a mapping"]
    if not str(document.get("openapi", "")).startswith("3."):
        problems.append("openapi: 3.x missing")
    info = document.get("info") or {}
    if not info.get("title") or not info.get("version"):
        problems.append("info.title and info.version are required")
    paths = document.get("paths")
    if not isinstance(paths, dict) or not paths:
        problems.append("no paths")
        paths = {}
    for path, item in paths.items():
        if not path.startswith("/"):
            problems.append(f"path {path} does not start with /")
        for method, operation in (item or {}).items():
            if method not in ("get", "put", "post", "delete", "patch", "head", "options", "parameters"):
                problems.append(f"{path}: unknown key {method}")
            elif method != "parameters" and not (operation or {}).get("responses"):
                problems.append(f"{method.upper()} {path}: no responses")
            for parameter in (operation or {}).get("parameters", []) if method != "parameters" else []:
                if parameter.get("in") == "path" and "{" + parameter.get("name", "") + "}" not in path:
                    problems.append(f"{path}: path parameter {parameter.get('name')} not in the path")
    for ref in refs(document):
        if not resolve(document, ref):
            problems.append(f"$ref {ref} points at nothing")
    return problems


def main():
    path = sys.argv[1]
    with open(path, encoding="utf-8") as f:
        document = yaml.safe_load(f)
    problems = structural_problems(document)
    try:
        from openapi_spec_validator import validate
    except ImportError:
        print("openapi-spec-validator is not installed; checked the structure only")
    else:
        try:
            validate(document)
        except Exception as error:  # the validator's own error types vary between versions
            problems.append(f"openapi-spec-validator: {str(error)[:300]}")
        else:
            print("openapi-spec-validator: valid")
    for problem in problems:
        print(f"{path}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
