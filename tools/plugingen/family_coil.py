"""Chip inductors (coil01..coil08): member texts and tables.

The Murata series (coil01..coil05) use the branch model, the Coilcraft
series (coil06..coil08) the wideband inductor model.  Their element values
come from the physical model in inductor_model.py (winding, skin effect,
inter-winding capacitance), not from measurements; only the reference rows
below are fixed values.
"""

import math

from cemit import (c_double, c_float, c_string, float_table, key_value, literal_value,
                   parse_value, properties_table, property_definition, record, split_list,
                   symbol, utf8)
import inductor_model as im
from inductor_model import RHO_AG, RHO_CU, Series

# --- series ---------------------------------------------------------------------

# Value lists as the symbols and descriptions store them.
VARIANT_LISTS = {
    'coil01': [
        ('LQW18AN_00',
         '{2.2 nH,3.6 nH,3.9 nH,4.3 nH,4.7 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,8.7 nH,9.1 nH,9.5 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,72 nH,75 nH,82 nH,91 nH,100 nH,110 nH,120 nH,130 nH,150 nH,160 nH,180 nH,200 nH,220 nH,270 nH,330 nH,390 nH,470 nH}'),
        ('LQW18AN_10',
         '{2.2 nH,3.9 nH,5.6 nH,6.8 nH,8.2 nH,10 nH,12 nH,15 nH,18 nH,22 nH,27 nH,33 nH}'),
        ('LQW18AN_80',
         '{2.2 nH,2.4 nH,3.0 nH,3.9 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,4.9 nH,5.6 nH,6.0 nH,6.8 nH,7.2 nH,7.5 nH,8.2 nH,8.4 nH,8.7 nH,9.1 nH,9.5 nH,9.9 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,17 nH,18 nH,19 nH,22 nH,23 nH,24 nH,25 nH,27 nH,28 nH,30 nH,31 nH,33 nH,34 nH,36 nH,37 nH,39 nH,41 nH,43 nH,44 nH,47 nH,48 nH,51 nH,52 nH,56 nH,58 nH,68 nH,69 nH,72 nH,73 nH,75 nH,78 nH,82 nH,83 nH,91 nH,94 nH,100 nH,110 nH,120 nH,150 nH,180 nH,200 nH,210 nH,220 nH,250 nH,270 nH,300 nH,330 nH,360 nH,390 nH}'),
    ],
    'coil02': [
        ('LQP03TG',
         '{0.1 nH,0.2 nH,0.3 nH,0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,100 nH,120 nH}'),
        ('LQP03TN',
         '{0.6 nH,0.7 nH,0.8 nH,0.9 nH,1 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,75 nH,82 nH,91 nH,100 nH,110 nH,120 nH,130 nH,150 nH,160 nH,180 nH,200 nH,220 nH,240 nH,270 nH}'),
        ('LQP03TQ',
         '{0.6 nH,0.7 nH,0.8 nH,0.9 nH,1 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH}'),
        ('LQP03HQ',
         '{0.6 nH,0.7 nH,0.8 nH,0.9 nH,1 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4 nH,4.1 nH,4.2 nH,4.3 nH,4.4 nH,4.5 nH,4.6 nH,4.7 nH,4.8 nH,4.9 nH,5 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,75 nH,82 nH,91 nH,100 nH,110 nH,120 nH,130 nH,150 nH,160 nH,180 nH,200 nH,220 nH,240 nH,270 nH,300 nH,330 nH,360 nH,390 nH,430 nH,470nH}'),
    ],
    'coil03': [
        ('LQW15AN_00',
         '{1.5 nH,1.6 nH,1.7 nH,1.8 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.9 nH,4.1 nH,4.3 nH,4.4 nH,4.5 nH,4.6 nH,4.7 nH,4.8 nH,4.9 nH,5.0 nH,5.1 nH,5.8 nH,6.2 nH,6.3 nH,6.4 nH,6.5 nH,6.6 nH,6.7 nH,6.8 nH,6.9 nH,7 nH,7.1 nH,7.2 nH,7.3 nH,7.5 nH,8.2 nH,8.6 nH,8.7 nH,8.8 nH,8.9 nH,9 nH,9.1 nH,9.2 nH,9.3 nH,9.4 nH,9.5 nH,9.6 nH,9.7 nH,9.8 nH,9.9 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,19 nH,20 nH,22 nH,23 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,40 nH,43 nH,47 nH,51 nH,56 nH,62 nH,68 nH,72 nH,75 nH,82 nH,91 nH,100 nH,120 nH}'),
        ('LQW15AN_10',
         '{1.3 nH,1.4 nH,2.2 nH,2.3 nH,2.4 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.8 nH,3.9 nH,4.0 nH,4.2 nH,4.7 nH,5.1 nH,5.2 nH,5.3 nH,5.4 nH,5.5 nH,5.6 nH,5.7 nH,5.9 nH,6.0 nH,6.1 nH,7.4 nH,7.6 nH,7.7 nH,7.8 nH,7.9 nH,8.0 nH,8.1 nH,8.3 nH,8.4 nH}'),
        ('LQW15AN_80',
         '{1.3 nH,1.5 nH,1.6 nH,1.7 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.4 nH,4.5 nH,4.6 nH,4.7 nH,4.8 nH,4.9 nH,5.0 nH,5.1 nH,5.2 nH,5.3 nH,5.4 nH,5.5 nH,5.6 nH,5.7 nH,5.8 nH,5.9 nH,6.0 nH,6.1 nH,6.2 nH,6.3 nH,6.4 nH,6.5 nH,6.6 nH,6.7 nH,6.8 nH,6.9 nH,7.0 nH,7.1 nH,7.2 nH,7.3 nH,7.4 nH,7.5 nH,7.6 nH,7.7 nH,7.8 nH,7.9 nH,8.0 nH,8.1 nH,8.2 nH,8.3 nH,8.4 nH,8.5 nH,8.6 nH,8.7 nH,8.8 nH,8.9 nH,9.0 nH,9.1 nH,9.2 nH,9.3 nH,9.4 nH,9.5 nH,9.6 nH,9.7 nH,9.8 nH,9.9 nH,10 nH,11 nH,12 nH,13 nH,14 nH,15 nH,16 nH,17 nH,18 nH,19 nH,20 nH,21 nH,22 nH,23 nH,24 nH,25 nH,26 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,53 nH,56 nH,68 nH,75 nH}'),
    ],
    'coil04': [
        ('LQP02TN',
         '{0.2 nH,0.3 nH,0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH}'),
        ('LQP02TQ',
         '{0.2 nH,0.3 nH,0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH}'),
        ('LQP02HQ',
         '{0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24 nH,27 nH,30 nH,33 nH,36 nH,39 nH,43 nH,47 nH,51 nH,56 nH}'),
        ('LQP02HV',
         '{0.4 nH,0.5 nH,0.6 nH,0.7 nH,0.8 nH,0.9 nH,1.0 nH,1.1 nH,1.2 nH,1.3 nH,1.4 nH,1.5 nH,1.6 nH,1.7 nH,1.8 nH,1.9 nH,2.0 nH,2.1 nH,2.2 nH,2.3 nH,2.4 nH,2.5 nH,2.6 nH,2.7 nH,2.8 nH,2.9 nH,3.0 nH,3.1 nH,3.2 nH,3.3 nH,3.4 nH,3.5 nH,3.6 nH,3.7 nH,3.8 nH,3.9 nH,4.0 nH,4.1 nH,4.2 nH,4.3 nH,4.7 nH,5.1 nH,5.6 nH,6.2 nH,6.8 nH,7.5 nH,8.2 nH,9.1 nH,10 nH,11 nH,12 nH,13 nH,15 nH,16 nH,18 nH,20 nH,22 nH,24nH,27 nH}'),
    ],
}

SINGLE_LISTS = {
    'coil05': '{470 nH,560 nH,680 nH,820 nH,1 µH,1.2 µH,1.5 µH,1.8 µH,2.2 µH}',
    'coil06': '{3.3 nH,6.8 nH,10 nH,12 nH,15 nH,18 nH,22 nH,27 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,100 nH,120 nH,150 nH,180 nH,220 nH,270 nH,330 nH,390 nH,470 nH,560 nH,620 nH,680 nH,750 nH,820 nH,910 nH,1 µH,1.2 µH}',
    'coil07': '{3 nH,4.1 nH,7.8 nH,10 nH,12 nH,18 nH,22 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,100 nH}',
    'coil08': '{10 nH,12 nH,15 nH,18 nH,22 nH,27 nH,33 nH,39 nH,47 nH,56 nH,68 nH,82 nH,100 nH,120 nH,150 nH,180 nH,220 nH,270 nH,330 nH,390 nH,470 nH,560 nH,620 nH,680 nH,750 nH,820 nH,910 nH,1 µH, 1.2 µH,1.5 µH,1.8 µH,2.2 µH,2.7 µH,3.3 µH,3.9 µH,4.7 µH,5.6 µH,6.8 µH,8.2 µH}',
}


def murata_wound(name, core_d, length, wire_max, c0, c_exp, proximity=1.5, f_test=100e6,
                 q_res=6.0, wire_min=15e-6):
    return Series(name, core_d=core_d, length=length, wire_max=wire_max, wire_min=wire_min,
                  fill=0.9, rho=RHO_CU, r_term=0.005, proximity=proximity, c0=c0, c_exp=c_exp,
                  q_res=q_res, k_c=0.05, f_test=f_test, res_branch_min_nH=10.0)


def murata_film(name, core_d, length, wire_max, c0, c_exp, proximity=1.3, q_res=4.0):
    # Film spirals: the "wire" is the round conductor of the trace's resistance.
    return Series(name, core_d=core_d, length=length, wire_max=wire_max, wire_min=wire_max / 2,
                  fill=0.8, rho=RHO_AG, r_term=0.02, proximity=proximity, c0=c0, c_exp=c_exp,
                  q_res=q_res, k_c=0.05, f_test=500e6, res_branch_min_nH=10.0)


def coilcraft(name, core_d, length, wire_max, wire_min, c0, c_exp, f_test, proximity):
    return Series(name, core_d=core_d, length=length, wire_max=wire_max, wire_min=wire_min,
                  fill=0.9, rho=RHO_CU, r_term=0.03, proximity=proximity, c0=c0, c_exp=c_exp,
                  q_res=6.0, k_c=0.05, f_test=f_test)


SERIES = {
    'LQW18AN_00': murata_wound('LQW18AN_00', 0.50e-3, 0.90e-3, 80e-6, 40e-15, 0.24),
    'LQW18AN_10': murata_wound('LQW18AN_10', 0.50e-3, 0.90e-3, 100e-6, 36e-15, 0.24,
                               proximity=1.3),
    'LQW18AN_80': murata_wound('LQW18AN_80', 0.50e-3, 0.90e-3, 80e-6, 44e-15, 0.24,
                               proximity=1.6),
    'LQP03TG': murata_film('LQP03TG', 0.22e-3, 0.20e-3, 8e-6, 25e-15, 0.30),
    'LQP03TN': murata_film('LQP03TN', 0.22e-3, 0.20e-3, 10e-6, 25e-15, 0.30),
    'LQP03TQ': murata_film('LQP03TQ', 0.22e-3, 0.20e-3, 14e-6, 22e-15, 0.30, proximity=1.2),
    'LQP03HQ': murata_film('LQP03HQ', 0.22e-3, 0.22e-3, 16e-6, 22e-15, 0.30, proximity=1.2),
    'LQW15AN_00': murata_wound('LQW15AN_00', 0.32e-3, 0.55e-3, 50e-6, 35e-15, 0.30),
    'LQW15AN_10': murata_wound('LQW15AN_10', 0.32e-3, 0.55e-3, 60e-6, 32e-15, 0.30,
                               proximity=1.3),
    'LQW15AN_80': murata_wound('LQW15AN_80', 0.32e-3, 0.55e-3, 50e-6, 38e-15, 0.30,
                               proximity=1.6),
    'LQP02TN': murata_film('LQP02TN', 0.14e-3, 0.13e-3, 7e-6, 20e-15, 0.30),
    'LQP02TQ': murata_film('LQP02TQ', 0.14e-3, 0.13e-3, 9e-6, 18e-15, 0.30, proximity=1.2),
    'LQP02HQ': murata_film('LQP02HQ', 0.14e-3, 0.14e-3, 10e-6, 18e-15, 0.30, proximity=1.2),
    'LQP02HV': murata_film('LQP02HV', 0.14e-3, 0.14e-3, 8e-6, 20e-15, 0.30),
    'LQW21': murata_wound('LQW21', 0.90e-3, 1.30e-3, 60e-6, 34e-15, 0.19, f_test=25e6,
                          q_res=8.0, wire_min=30e-6),
    '1206CS': coilcraft('1206CS', 1.0e-3, 1.6e-3, 80e-6, 40e-6, 37e-15, 0.26, 50e6, 2.0),
    '1008HQ': coilcraft('1008HQ', 1.4e-3, 1.4e-3, 120e-6, 40e-6, 48e-15, 0.18, 50e6, 1.4),
    '1008CS': coilcraft('1008CS', 1.4e-3, 1.5e-3, 80e-6, 40e-6, 101e-15, 0.173, 25e6, 2.0),
}

# --- reference rows -----------------------------------------------------------------

REFERENCE_BRANCH = {
    ('coil01', 'LQW18AN_00', '2.2 nH'): [
        ('2.2', '5830', '2.61e-15'), ('2.57e-9', '0.032', '0'), ('7.57e-9', '0.456', '0'),
        ('4.01e-8', '20.1', '0'), ('1.48e-7', '755', '0')],
}
REFERENCE_WIDEBAND = {
    ('coil06', '3.3 nH'): ('3.3e-9', '12', '0.1', '5.1e-14', '3.4e-9', '4.35e-6'),
}

# --- members ----------------------------------------------------------------------

MODE_MURATA = (b'mode', b'error', 0, b'behaviour for not existing inductance values [error, nearest]')
MODE_COILCRAFT = (b'mode', b'error', 0,
                  b'behaviour for not existing inductance values [error, nearest, interpolate]')
TEMP = (b'Temp', b'16.85', 0, utf8('device temperature in \u00b0C'))

# Table choice by characters of "type", as C++ returning the table index.
CHOOSERS = {
    'coil01': '''    switch (plugin::typeChar(type, 8)) {
    case '0': return 0;
    case '1': return 1;
    default: return 2;
    }''',
    'coil02': '''    if (plugin::typeChar(type, 5) == 'H')
        return 3;
    switch (plugin::typeChar(type, 6)) {
    case 'G': return 0;
    case 'N': return 1;
    default: return 2;
    }''',
    'coil03': '''    switch (plugin::typeChar(type, 8)) {
    case '0': return 0;
    case '1': return 1;
    default: return 2;
    }''',
    'coil04': '''    if (plugin::typeChar(type, 5) == 'H')
        return plugin::typeChar(type, 6) == 'Q' ? 2 : 3;
    return plugin::typeChar(type, 6) == 'N' ? 0 : 1;''',
}

BRANCH_MEMBERS = [
    dict(file='coil01', name='LQW18_coil', description='Murata chip inductor LQW18 (size 1.6 x 0.8 mm)',
         nodes=24, wmax=15, default='10 nH', package='SMD0603', type_default='LQW18AN_00',
         tables=[('LQW18AN_00', 51, 15), ('LQW18AN_10', 12, 6), ('LQW18AN_80', 75, 9)]),
    dict(file='coil02', name='LQP03_coil', description='Murata chip inductor LQP03 (size 0.6x0.3 mm)',
         nodes=19, wmax=12, default='10 nH', package='SMD0603', type_default='LQP03TN',
         tables=[('LQP03TG', 67, 10), ('LQP03TN', 81, 9), ('LQP03TQ', 50, 6), ('LQP03HQ', 93, 12)]),
    dict(file='coil03', name='LQW15_coil', description='Murata chip inductor LQW15 (size 1.0 x 0.5 mm)',
         nodes=16, wmax=11, default='10 nH', package='SMD0402', type_default='LQW15AN_00',
         tables=[('LQW15AN_00', 83, 11), ('LQW15AN_10', 33, 5), ('LQW15AN_80', 109, 7)]),
    dict(file='coil04', name='LQP02_coil', description='Murata chip inductor LQP02 (size 0.4x0.2 mm)',
         nodes=10, wmax=8, default='10 nH', package='SMD0603', type_default='LQP02TN',
         tables=[('LQP02TN', 65, 7), ('LQP02TQ', 59, 6), ('LQP02HQ', 67, 8), ('LQP02HV', 59, 7)]),
    dict(file='coil05', name='LQW21_coil', description='Murata chip inductor LQW21 (size 2.0 x 1.2 mm)',
         nodes=5, wmax=4, default='1 \u00b5H', package='SMD0805', type_default=None,
         tables=[('LQW21', 9, 4)]),
]

WIDEBAND_MEMBERS = [
    dict(file='coil06', series='1206CS', description='Coilcraft RF chip inductor 1206CS',
         default='100 nH', rows=31, columns=6, head_rows=2),
    dict(file='coil07', series='1008HQ', description='Coilcraft RF chip inductor 1008HQ',
         default='10 nH', rows=14, columns=5, head_rows=3),
    dict(file='coil08', series='1008CS', description='Coilcraft RF chip inductor 1008CS',
         default='100 nH', rows=39, columns=6, head_rows=1),
]

# --- emission ---------------------------------------------------------------------

HEAD_MURATA = ("This inductance value doesn't exist. Nearest value is %1.1f nH.\n"
               "    Possible values in nH: %1.1f")
HEAD_OTHER = ("Inductance with this value doesn't exist. Nearest value is %1.1f nH.\n"
              "    Possible values in nH: %1.1f")

PREAMBLE = '''// Generated by tools/plugingen from the {series} series model; do not edit.
// Regenerate with: python3 tools/plugingen/plugingen.py
#include <limits>

#include "{header}.h"
#include "plugin.h"

namespace {{
'''

BRANCH_CALLS = '''
void calcModel(void *component, const int32_t *nodes, const PropertyValue *properties, void *state,
               HostNetlist *netlist, double)
{
    plugin::inductorBranchCalcModel(member, component, nodes, properties, state, netlist);
}

void calcNoise(void *component, const int32_t *nodes, const PropertyValue *properties, void *state,
               HostNetlist *netlist, double)
{
    plugin::inductorBranchCalcNoise(member, component, nodes, properties, state, netlist);
}

} // namespace

'''

WIDEBAND_CALLS = '''
void calcModel(void *component, const int32_t *nodes, const PropertyValue *properties, void *state,
               HostNetlist *netlist, double frequency)
{
    plugin::inductorWidebandCalcModel(member, component, nodes, properties, state, netlist, frequency);
}

void calcNoise(void *component, const int32_t *nodes, const PropertyValue *properties, void *state,
               HostNetlist *netlist, double)
{
    plugin::inductorWidebandCalcNoise(member, component, nodes, properties, state, netlist);
}

} // namespace

'''


def inductor_symbol(id_line, coilcraft_order=False):
    arcs = ['EArc -18 -6 12 12 0 2880 #000080 2 1', 'EArc -6 -6 12 12 0 2880 #000080 2 1',
            'EArc 6 -6 12 12 0 2880 #000080 2 1']
    if coilcraft_order:
        arcs = [arcs[0], arcs[2], arcs[1]]
    return symbol([id_line, '.PortSym -30 0 1 0', '.PortSym 30 0 2 180',
                   'Line -30 0 12 0 #000080 2 1', 'Line 18 0 12 0 #000080 2 1'] + arcs)


def package_entry(name):
    return (b'Package', name.encode(), 0, b'footprint for PCB layouter')


def nanohenry_text(text):
    """Key in nH of a value text ("2.2 nH" -> "2.2", "1.2 \u00b5H" -> "1200")."""
    number, exp = parse_value(text)
    if exp == 'e-6':
        return repr(round(float(number) * 1000.0, 6)).rstrip('0').rstrip('.')
    assert exp == 'e-9', text
    return number


def message_format(head, head_rows, scale, each):
    return '{%s, %d, %s, %s, %s, std::numeric_limits<float>::infinity()}' % (
        c_string(head), head_rows, scale, c_string(each), c_string(each))


def check_branch_row(values, width, cap_nodes):
    assert len(values) <= width
    assert all(c[0] > 0 for c in values[1:]), 'branch inductances are positive'
    assert sum(1 for c in values[1:] if c[2] > 0) <= cap_nodes, 'too many series capacitors'
    branches = [(c[0], c[1], c[2]) for c in values[1:]]
    z = im.branch_row_impedance(values[0][1], values[0][2], branches, 2 * math.pi * 1e6)
    assert z.imag > 0, 'inductive at low frequency'


def branch_rows(member, type_name, texts, width):
    """(literal rows, float rows) of one table."""
    cap_nodes = 2 + member['nodes'] - 1 - member['wmax']
    lits, vals = [], []
    for text in texts:
        key = nanohenry_text(text.decode('utf-8'))
        fixed = REFERENCE_BRANCH.get((member['file'], type_name, text.decode('utf-8')))
        if fixed:
            values = [tuple(float(v) for v in c) for c in fixed]
            row = [tuple(literal_value(v) for v in c) for c in fixed]
        else:
            values = im.branch_row(SERIES[type_name], float(key), width, cap_nodes)
            values = [c for c in values if c[0] > 0]
            row = [(literal_value(key), c_float(values[0][1]), c_float(values[0][2]))]
            row += [tuple(c_float(v) for v in c) for c in values[1:]]
        check_branch_row(values, width, cap_nodes)
        if len(row) < width:
            row.append(('-1.0f', '0.0f', '0.0f'))
        lits.append(row)
        vals.append(values)
    return lits, vals


def value_lists(member):
    if member['file'] in VARIANT_LISTS:
        return [(t, utf8(l[1:-1])) for t, l in VARIANT_LISTS[member['file']]]
    return [(member['tables'][0][0], utf8(SINGLE_LISTS[member['file']][1:-1]))]


def branch_unit(m):
    lists = value_lists(m)
    out = [PREAMBLE.format(series=m['name'], header='inductorbranch')]
    table_vars = []
    for (type_name, rows, width), (list_type, values) in zip(m['tables'], lists):
        assert type_name == list_type
        texts = split_list(values)
        assert len(texts) == rows, (m['file'], type_name)
        keys = [key_value(t.decode('utf-8')) for t in texts]
        assert keys == sorted(keys) and len(set(keys)) == len(keys)
        lits, _ = branch_rows(m, type_name, texts, width)
        var = 'table' + type_name.replace('_', '')
        out.append(float_table(var, lits, width))
        table_vars.append((var, rows, width))
    out.append('\nconst plugin::InductorBranchTable tables[] = {')
    for var, rows, width in table_vars:
        out.append('    {&%s[0][0][0], %d, %d},' % (var, rows, width))
    out.append('};')
    variant = m['type_default'] is not None
    if variant:
        out.append('\nint chooseTable(const char *type)\n{\n%s\n}' % CHOOSERS[m['file']])
    if m['file'] == 'coil05':
        msg = message_format(HEAD_OTHER, 1, '1.0', ', %1.0f')
        tolerance = '4e-5'
    else:
        msg = message_format(HEAD_MURATA, 1, '1.0', ', %1.1f')
        tolerance = '4e-6'
    out.append('''
const plugin::InductorBranchMember member = {
    tables, %d, %s, %d, %d, %d, %d, %s,
    %s};
''' % (len(table_vars), 'chooseTable' if variant else 'nullptr', 1 if variant else -1,
       2 if variant else 1, m['wmax'], 2 + m['nodes'], tolerance, msg))
    default = utf8(m['default'])
    if variant:
        types = [t for t, _ in lists]
        props = [(b'L', default, 1, b'inductance'),
                 (b'type', m['type_default'].encode(), 1,
                  b'specific type [' + ', '.join(types).encode() + b']'),
                 MODE_MURATA, package_entry(m['package'])]
        symbols = [inductor_symbol(b'.ID -20 5 L ' + property_definition(
            1, b'L', default, b'inductance', values)) for _, values in lists]
        state = 'sizeof(plugin::InductorBranchState)'
    else:
        props = [(b'L', default, 1, b'inductance{' + lists[0][1] + b'}'),
                 MODE_MURATA, package_entry(m['package'])]
        symbols = [inductor_symbol('.ID -20 5 L')]
        state = 'sizeof(intptr_t)'
    out.append(properties_table('properties', props))
    out.append(BRANCH_CALLS)
    out.append(record(m['name'], m['description'], 2, m['nodes'], 'properties', len(props),
                      state, 1 if variant else -1, symbols))
    return '\n'.join(out)


def wideband_rows(m, texts):
    series = SERIES[m['series']]
    lits, vals = [], []
    for text in texts:
        t = text.decode('utf-8')
        key = key_value(t)
        fixed = REFERENCE_WIDEBAND.get((m['file'], t))
        if fixed:
            v = tuple(float(x) for x in fixed)
            lit = list(fixed)
        else:
            number, exp = parse_value(t)
            r2, r1, c, l, rs = im.wideband_row(series, key, m['columns'] == 5)
            v = (key, r2, r1, c, l, rs)
            lit = [number + exp] + [c_double(x, 4) for x in v[1:]]
            if m['columns'] == 5:
                lit[4] = number + exp  # L is the key
        if m['columns'] == 5:
            v, lit = v[1:], lit[1:]
        lits.append([x if ('.' in x or 'e' in x) else x + '.0' for x in lit])
        vals.append(v)
    return lits, vals


def wideband_unit(m):
    texts = split_list(utf8(SINGLE_LISTS[m['file']][1:-1]))
    assert len(texts) == m['rows'], m['file']
    keys = [key_value(t.decode('utf-8')) for t in texts]
    assert keys == sorted(keys) and len(set(keys)) == len(keys)
    out = [PREAMBLE.format(series=m['series'], header='inductorwideband')]
    lits, _ = wideband_rows(m, texts)
    out.append('const double table[%d][%d] = {' % (m['rows'], m['columns']))
    for row in lits:
        out.append('    {' + ', '.join(row) + '},')
    out.append('};')
    head = HEAD_OTHER + ', %1.1f' * (m['head_rows'] - 1)
    out.append('''
const plugin::InductorWidebandMember member = {
    &table[0][0], %d, %d,
    %s};
''' % (m['rows'], m['columns'], message_format(head, m['head_rows'], '1e9', ', %1.0f')))
    props = [(b'L', utf8(m['default']), 1,
              b'inductance' + utf8(SINGLE_LISTS[m['file']])),
             TEMP, MODE_COILCRAFT, package_entry('SMD1206')]
    out.append(properties_table('properties', props))
    out.append(WIDEBAND_CALLS)
    symbols = [inductor_symbol('.ID -20 14 L ', coilcraft_order=True)]
    out.append(record(m['file'], m['description'], 2, 3, 'properties', 4,
                      'sizeof(plugin::InductorWidebandState)', -1, symbols))
    return '\n'.join(out)


def units():
    for m in BRANCH_MEMBERS:
        yield m['file'], branch_unit(m)
    for m in WIDEBAND_MEMBERS:
        yield m['file'], wideband_unit(m)


# --- report -----------------------------------------------------------------------

def _summary(z_of_f, l_h):
    srf, fs, zs = im.sweep_summary(z_of_f, 1e6, 60e9)
    q_at = (srf or 60e9) / 10
    z = z_of_f(q_at)
    return srf, q_at, z.imag / z.real, z_of_f(1e3).real


def report():
    """Self-resonance, Q and DC resistance of a few parts (printed by --report)."""
    lines = ['member  type         L        SRF        Q (at SRF/10)   R_dc']
    for file, type_name, text in [('coil01', 'LQW18AN_00', '2.2 nH'), ('coil01', 'LQW18AN_00', '10 nH'),
                                  ('coil01', 'LQW18AN_00', '100 nH'), ('coil01', 'LQW18AN_00', '470 nH'),
                                  ('coil02', 'LQP03TN', '10 nH'), ('coil03', 'LQW15AN_00', '10 nH'),
                                  ('coil04', 'LQP02TN', '10 nH'), ('coil05', 'LQW21', '1 \u00b5H')]:
        m = next(x for x in BRANCH_MEMBERS if x['file'] == file)
        width = dict((t, w) for t, _, w in m['tables'])[type_name]
        _, vals = branch_rows(m, type_name, [utf8(text)], width)
        row = vals[0]
        br = [(c[0], c[1], c[2]) for c in row[1:]]
        srf, q_at, q, rdc = _summary(
            lambda f: im.branch_row_impedance(row[0][1], row[0][2], br, 2 * math.pi * f), 0)
        lines.append('%s  %-11s %-8s %9s  %6.1f at %8.3g  %.3f' % (
            file, type_name, text, '%.3g' % srf if srf else '> 6e+10', q, q_at, rdc))
    for m, text in [(WIDEBAND_MEMBERS[0], '3.3 nH'), (WIDEBAND_MEMBERS[0], '100 nH'),
                    (WIDEBAND_MEMBERS[0], '1.2 \u00b5H'), (WIDEBAND_MEMBERS[1], '10 nH'),
                    (WIDEBAND_MEMBERS[1], '100 nH'), (WIDEBAND_MEMBERS[2], '10 nH'),
                    (WIDEBAND_MEMBERS[2], '1 \u00b5H'), (WIDEBAND_MEMBERS[2], '8.2 \u00b5H')]:
        _, vals = wideband_rows(m, [utf8(text)])
        r2, r1, c, l, rs = vals[0][-5:]
        srf, q_at, q, rdc = _summary(lambda f: im.wideband_impedance(r2, r1, c, l, rs, f), l)
        lines.append('%s  %-11s %-8s %9.3g  %6.1f at %8.3g  %.3f' % (m['file'], m['series'], text,
                                                                    srf, q, q_at, rdc))
    return lines
