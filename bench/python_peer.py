#!/usr/bin/python3
# The fair Python peer of `tomewick-cli run`: the same book, the same clean-up, a chapter file each.
# A requests session per thread (connections kept alive), bs4 over lxml, no fsync.
#   python_peer.py CONTENTS_URL OUT_DIR THREADS
# Prints the chapters written; exits 1 when one failed.
import concurrent.futures
import os
import re
import sys
import threading
from urllib.parse import urljoin

import requests
from bs4 import BeautifulSoup

ADS = [re.compile(r"^.*(本章未完|www\.demo-novel\.test).*\n?", re.M), re.compile(r"^.*ad_show\(.*\n?", re.M)]
local = threading.local()


def session():
    if not hasattr(local, "session"):
        local.session = requests.Session()
    return local.session


def page(url):
    reply = session().get(url, timeout=15)
    reply.raise_for_status()
    reply.encoding = reply.encoding or "utf-8"
    return BeautifulSoup(reply.text, "lxml")


def chapter_text(soup):
    content = soup.select_one("div#content")
    for br in content.find_all("br"):
        br.replace_with("\n")
    lines = [line.replace("\xa0", " ").strip() for line in content.get_text().split("\n")]
    text = "\n".join(line for line in lines if line)
    for ad in ADS:
        text = ad.sub("", text)
    return text.strip() + "\n"


def capture(job):
    number, title, url, out = job
    text = chapter_text(page(url))
    name = os.path.join(out, "%04d %s.txt" % (number, title))
    temp = name + ".tmp"
    with open(temp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(temp, name)
    return 1


def main():
    contents, out, threads = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    links = page(contents).select("dd a")
    jobs = [(i + 1, a.get_text().strip(), urljoin(contents, a["href"]), out) for i, a in enumerate(links)]
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        written = sum(pool.map(capture, jobs))
    print(written)
    return 0 if written == len(jobs) else 1


if __name__ == "__main__":
    sys.exit(main())
